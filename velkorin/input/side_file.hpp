// A side file an option names (POTCAR, the --incar file), read a line at a
// time: only a regular file, opened without blocking, its lines bounded.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace velkorin {

// Hands each line of bytes, without its line feed, to add(line): the way a side
// file's reader takes bytes in memory (a last line without line feed too).
template <class Add>
void add_lines(std::string_view bytes, Add add) {
    while (!bytes.empty()) {
        const std::size_t nl = bytes.find('\n');
        add(bytes.substr(0, nl));
        bytes.remove_prefix(nl == std::string_view::npos ? bytes.size() : nl + 1);
    }
}

// The longest line, as for a record of POSCAR.
inline constexpr std::size_t longest_side_line = std::size_t{64} << 20;

class side_file {
public:
    // What open gives for a file that is not a regular one (errno values are positive).
    static constexpr int not_regular = -1;

    side_file() = default;
    side_file(const side_file&) = delete;
    side_file& operator=(const side_file&) = delete;
    ~side_file();

    // 0, not_regular, or the errno of the failed open. A FIFO or a device is
    // never read: opening does not wait for a writer, nothing is read from it.
    int open(const std::string& path);

    // The next line without its line feed (a last line without one too); false
    // at the end, or when a read failed (error() then holds its errno). A line
    // longer than longest_side_line raises std::bad_alloc, as POSCAR's do. The
    // view lasts until the next call.
    bool next_line(std::string_view& line);
    int error() const { return error_; }

private:
    bool fill();

    int fd_ = -1;
    int error_ = 0;
    std::unique_ptr<char[]> block_;
    std::size_t start_ = 0, end_ = 0;  // the bytes of block_ not yet handed out
    std::string long_line_;             // a line that runs past the end of a block
};

}  // namespace velkorin

// The table of open connections, shared by the open rules, buffered output,
// block input and the end-of-run close (not for use outside textio).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace textio {

struct output_file {
    int fd = -1;
    bool owns_fd = true;
    bool readonly = false;    // opened read-only after a refused read-write open
    bool cut_pending = true;  // cut the file at the first record written
    bool failed = false;      // a write was refused; nothing more is written
    std::vector<char> buf;
    std::size_t used = 0;
};

// Bytes of one input unit, a window of its source. The bytes of [begin, end)
// are unread; a file, descriptor or stream refills the window a block at a time,
// bytes in memory are the window.
struct input_file {
    int unit = 0;
    std::string path;  // recorded path, or the source's name
    int fd = -1;
    bool owns_fd = false;
    long (*pull)(void*, char*, std::size_t) = nullptr;  // a stream source
    void* context = nullptr;
    std::uint64_t size = 0;  // bytes of the source when known, else 0
    std::vector<char> buf;
    const char* data = nullptr;  // buf.data(), or the bytes in memory
    std::size_t begin = 0;       // first unread byte
    std::size_t end = 0;         // end of the bytes read so far
    bool eof = false;
    // What has been searched already, so that no byte is searched twice for
    // the same line feed: [begin, no_lf_until) holds none, and held_end is
    // just past the last one in [begin, searched_back) (begin when none).
    std::size_t no_lf_until = 0;
    std::size_t held_end = 0, searched_back = 0;
    std::uint64_t bytes_searched = 0;  // all bytes ever searched for line feeds
};

struct connection {
    int unit = 0;
    std::string path;
    std::unique_ptr<output_file> out;
    std::unique_ptr<input_file> in;
};

namespace connection_detail {
std::vector<connection>& table();
connection* search(int unit);
// The entry found last: every record of a read or write asks for the same unit
// again. Whatever adds to or removes from the table forgets it.
inline constexpr std::size_t no_entry = ~std::size_t{0};
inline std::size_t last_found = no_entry;
}  // namespace connection_detail

inline connection* find(int unit) {
    using namespace connection_detail;
    auto& t = table();
    if (last_found < t.size() && t[last_found].unit == unit) [[likely]] return &t[last_found];
    return search(unit);
}

void add_connection(connection c);

// Writes out the unit's buffered records (buffered output); raises on a refused write.
void flush(connection& c);

}  // namespace textio

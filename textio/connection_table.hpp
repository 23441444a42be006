// The table of open connections, shared by the open rules, buffered output,
// block input and the end-of-run close (not for use outside textio).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "textio/new_files.hpp"

namespace textio {

// Allocates without value-initializing: a buffer's pages are touched only as
// bytes are read or written into them (a megabyte of zeros is 256 page faults
// that a small file does not need).
template <class T>
struct uninitialized_allocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = uninitialized_allocator<U>;
    };
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};
using byte_buffer = std::vector<char, uninitialized_allocator<char>>;

struct output_file {
    int fd = -1;
    bool owns_fd = true;
    bool readonly = false;    // opened read-only after a refused read-write open
    bool cut_pending = true;  // cut the file at the first record written
    bool failed = false;      // a write was refused; nothing more is written
    std::uint64_t old_size = 0;  // bytes of an existing regular file, cut to the written length at its close
    std::uint64_t written = 0;   // bytes written since the open
    byte_buffer buf;
    std::size_t used = 0;
    std::string* memory = nullptr;  // an output in memory: its bytes go here, not to fd
    // An output replaced whole: the new file written, and the name it takes at
    // a clean close. A connection dropped without one removes the new file.
    new_file fresh;
    std::string name;
    output_file() = default;
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    ~output_file() {
        if (fresh.slot >= 0) discard_new_file(fresh);
    }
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
    byte_buffer buf;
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
    std::uint64_t records = 0;         // records taken: the line number of the last one
};

struct connection {
    int unit = 0;
    std::string path;
    std::unique_ptr<output_file> out;
    std::unique_ptr<input_file> in;
};

namespace connection_detail {
std::vector<connection>& table();
}  // namespace connection_detail

// The connection of a unit, or null. A plain search: the table holds a few
// entries (remembering the last one found measured no difference: 175,215,528
// against 175,216,875 instructions for a 10^5-atom conversion).
connection* find(int unit);

void add_connection(connection c);

// Writes out the unit's buffered records (buffered output); raises on a refused write.
void flush(connection& c);

// At the close of an output: an existing file that was longer is cut to the
// bytes written; raises on a refused cut.
void cut_to_written(connection& c);

}  // namespace textio

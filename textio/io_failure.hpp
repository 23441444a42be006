// The failure record raised by any open, read, write or table creation that fails.
// It is thrown where the operation fails and handled once, at the process entry.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace textio {

// Code addresses of the active calls at the point of failure, innermost first.
struct traceback {
    static constexpr int max_frames = 64;
    void* frames[max_frames];
    int count = 0;  // -1 when the walk of the call stack failed
};

struct io_failure {
    int number = 0;        // failure number, also the exit status
    int unit = 0;          // the connection's unit; -5 an in-memory line, 0 none
    std::string file;      // recorded full path, a source's name, or "Internal List-Directed Read"
    int system_error = 0;  // errno of a refused open or write; 0 if none
    // Where a read failed, for whoever handles it to say: the line of the record
    // (the number of records plus one at the end of the source; 0 when unknown)
    // and the start of the value that could not be read (up to 20 bytes).
    std::uint64_t line = 0;
    std::string value;
    // Why a strict value was refused, beyond its syntax (see target::strict).
    enum class fault : std::uint8_t { none, not_finite, fraction, not_a_flag };
    fault why = fault::none;
    std::string where;  // a line printed after the traceback when not empty
    traceback trace;
};

// Failure numbers.
enum failure : int {
    permission_denied = 9,
    end_of_file = 24,
    file_not_found = 29,
    open_failure = 30,
    write_error = 38,
    read_error = 39,
    out_of_memory = 41,
    no_such_device = 42,
    file_name_error = 43,
    readonly_write = 47,
    syntax_error = 59,
    conversion_error = 64,
};

// The two units every text program has: standard output, and an in-memory line.
inline constexpr int unit_stdout = 6;
inline constexpr int unit_internal = -5;

// Captures the traceback here and throws the failure.
[[noreturn]] void raise_io_failure(int number, int unit, std::string file, int system_error = 0);
[[noreturn]] void raise_io_failure(io_failure f);

// The same failure, returned rather than thrown: for a failure met as another
// exception (std::bad_alloc), handed straight to fatal_io_diagnostic.
io_failure capture_io_failure(int number, int unit, std::string file, int system_error = 0);

// How much of a value that could not be read a failure keeps.
inline constexpr std::size_t failed_value_bytes = 20;

}  // namespace textio

// Raising and capturing an io_failure with its traceback.
#include "textio/io_failure.hpp"

#include <execinfo.h>

namespace textio {

namespace {

// The traceback is taken here, inlined into each caller, so that it starts where
// the failure happened rather than where it is printed.
[[gnu::always_inline]] inline void take_traceback(io_failure& f) {
    f.trace.count = ::backtrace(f.trace.frames, traceback::max_frames);
    if (f.trace.count <= 0) f.trace.count = -1;
}

[[gnu::always_inline]] inline io_failure failure_here(int number, int unit, std::string&& file, int system_error) {
    io_failure f;
    f.number = number;
    f.unit = unit;
    f.file = std::move(file);
    f.system_error = system_error;
    take_traceback(f);
    return f;
}

}  // namespace

void raise_io_failure(int number, int unit, std::string file, int system_error) {
    throw failure_here(number, unit, std::move(file), system_error);
}

void raise_io_failure(io_failure f) {
    take_traceback(f);
    throw f;
}

io_failure capture_io_failure(int number, int unit, std::string file, int system_error) {
    return failure_here(number, unit, std::move(file), system_error);
}

}  // namespace textio

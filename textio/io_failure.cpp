#include "textio/io_failure.hpp"

#include <execinfo.h>

namespace textio {

void raise_io_failure(int number, int unit, std::string file, int system_error) {
    io_failure f;
    f.number = number;
    f.unit = unit;
    f.file = std::move(file);
    f.system_error = system_error;
    // Taken here, so the traceback shows where the failure happened rather
    // than where it is printed.
    f.trace.count = ::backtrace(f.trace.frames, traceback::max_frames);
    if (f.trace.count <= 0) f.trace.count = -1;
    throw f;
}

}  // namespace textio

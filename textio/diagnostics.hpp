// Turning an io_failure into the fatal diagnostic on standard error.
#pragma once
#include <string>

#include "textio/io_failure.hpp"

namespace textio {

// The text the diagnostic prints: the optional system line, the severe line and
// the traceback block.
std::string format_diagnostic(const io_failure& f);

// Prints the diagnostic in two writes to standard error, performs the end-of-run
// close and returns the exit status (the failure number).
int fatal_io_diagnostic(const io_failure& f);

}  // namespace textio

// Descriptors read whole: a child's report.
#pragma once
#include <string>

namespace velkorin {

// Appends what the descriptor gives up to its end to out; 0, or the errno of a
// failed read (what came before it is kept).
int read_descriptor(int fd, std::string& out);

}  // namespace velkorin

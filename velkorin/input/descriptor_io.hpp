// Descriptors read whole (a child's report) and texts written whole (standard
// error, a report, a child's record).
#pragma once
#include <string>
#include <string_view>

namespace velkorin {

// Appends what the descriptor gives up to its end to out; 0, or the errno of a
// failed read (what came before it is kept).
int read_descriptor(int fd, std::string& out);

// Writes the whole text to a descriptor (EINTR retried): 0, or the errno of a
// refused write (a device that takes nothing: ENOSPC), after which the rest is dropped.
int write_text(int fd, std::string_view text);

}  // namespace velkorin

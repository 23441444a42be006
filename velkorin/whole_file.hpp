// Files and descriptors read whole: the side files an option names (INCAR,
// POTCAR), the list of inputs, a child's report.
#pragma once
#include <string>

namespace velkorin {

// Reads every byte of the file into out; 0, or the errno of the failed open or
// read (a directory gives EISDIR).
int read_whole_file(const std::string& path, std::string& out);

// Appends what the descriptor gives up to its end to out; 0, or the errno of a
// failed read (what came before it is kept).
int read_descriptor(int fd, std::string& out);

}  // namespace velkorin

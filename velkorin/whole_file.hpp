// A small file read whole, for the side files an option names (INCAR, POTCAR).
#pragma once
#include <string>

namespace velkorin {

// Reads every byte of the file into out; 0, or the errno of the failed open or
// read (a directory gives EISDIR).
int read_whole_file(const std::string& path, std::string& out);

}  // namespace velkorin

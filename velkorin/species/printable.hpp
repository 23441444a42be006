// Printable bytes, as option values and species file names need them: not a
// blank nor a control character; the bytes of UTF-8 characters count.
#pragma once
#include <algorithm>
#include <string_view>

namespace velkorin {

inline bool is_printable(char c) { return static_cast<unsigned char>(c) > ' ' && c != '\x7f'; }

// A file name STRU can hold on its line: not empty, printable bytes only.
inline bool is_file_name(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_printable); }

}  // namespace velkorin

// Blanks in the lines of side files (INCAR, POTCAR): blank, tab, carriage
// return, vertical tab, form feed.
#pragma once
#include <string_view>

namespace velkorin {

inline bool is_line_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

inline std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_line_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_line_blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace velkorin

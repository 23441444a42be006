// The word and byte rules the readers of both formats share.
#include "crystal/input_text.hpp"

#include <cstring>

#include "textio/numeric.hpp"

namespace mod_crystal {

using textio::is_digit;

// Each test checks i against the size first, so an empty word, a lone sign or "+." ends as false,
// while "+.5" skips two characters and is decided by the 5.
bool begins_like_number(std::string_view w) {
    std::size_t i = 0;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
    if (i < w.size() && w[i] == '.') ++i;
    return i < w.size() && is_digit(w[i]);
}

bool is_plain_text(std::string_view start) {
    if (start.size() >= 2 && ((start[0] == '\xFF' && start[1] == '\xFE') || (start[0] == '\xFE' && start[1] == '\xFF')))
        return false;
    // With n == 0, memchr is not called, so an empty view's pointer is never used.
    const std::size_t n = start.size() < text_probe_bytes ? start.size() : text_probe_bytes;
    return n == 0 || std::memchr(start.data(), '\0', n) == nullptr;
}

}  // namespace mod_crystal

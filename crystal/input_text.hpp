// The word and byte rules the readers of both formats share: the next word of
// a line, a word that begins like a number, and the not-a-text-file test.
#pragma once
#include <cstddef>
#include <string_view>

namespace mod_crystal {

// The word of text at or after `from`, words being runs of characters between
// those for which is_break holds (each format has its own); `from` moves past
// it. Empty when only breaks are left.
template <class Break>
std::string_view next_word(std::string_view text, std::size_t& from, Break is_break) {
    std::size_t i = from;
    while (i < text.size() && is_break(text[i])) ++i;
    std::size_t j = i;
    while (j < text.size() && !is_break(text[j])) ++j;
    from = j;
    return text.substr(i, j - i);
}

// Starts with a digit, or with +, - or . before a digit, or with +. or -. before
// a digit: 5, -0.5, .5, +.5; not -, --, ..., -x.
bool begins_like_number(std::string_view word);

// A file that begins with a UTF-16 byte-order mark, or holds a NUL byte in its
// first text_probe_bytes bytes, is not a plain text file. `start` is that much
// of the file (all of it when shorter).
inline constexpr std::size_t text_probe_bytes = 4096;
bool is_plain_text(std::string_view start);

}  // namespace mod_crystal

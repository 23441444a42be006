// Species labels without a names line: element symbols after the positions,
// from a formula title or the title's words, otherwise X1, X2, ...
#include "mod_poscar/labels.hpp"

#include <algorithm>
#include <cstdint>

#include "crystal/elements.hpp"
#include "mod_poscar/layout_words.hpp"
#include "textio/numeric.hpp"

namespace mod_poscar {

namespace {

using textio::is_letter;

bool is_symbol(std::string_view s) { return mod_crystal::is_element_symbol(s); }

bool is_separator(char c) { return c == ' ' || c == '\t' || c == ','; }

// The two-character label of species s (from 1) when the file gives none.
std::array<char, 2> numbered_label(std::size_t s) {
    if (s <= 9) return {'X', static_cast<char>('0' + s)};
    return {static_cast<char>('0' + s / 10 % 10), static_cast<char>('0' + s % 10)};
}

bool is_comment_mark(char c) { return c == '#' || c == '!'; }

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

std::array<char, 2> label_of(std::string_view symbol) { return {symbol[0], symbol.size() == 2 ? symbol[1] : ' '}; }

// The title from its first word on, past a leading # or ! (a word of its own
// or the first character of the first word).
std::string_view after_comment_mark(std::string_view title) {
    std::size_t i = 0;
    while (i < title.size() && is_separator(title[i])) ++i;
    if (i < title.size() && is_comment_mark(title[i])) ++i;
    return title.substr(i);
}

}  // namespace

bool element_prefix(std::string_view word, std::size_t& len) {
    // A two-letter symbol is tried first: Co is cobalt, not C before a letter.
    for (std::size_t n : {std::size_t{2}, std::size_t{1}}) {
        if (word.size() < n || !is_symbol(word.substr(0, n))) continue;
        if (word.size() > n && is_letter(word[n])) continue;
        len = n;
        return true;
    }
    return false;
}

bool element_word(std::string_view word, std::array<char, 2>& label) {
    std::size_t len = 0;
    if (!element_prefix(word, len)) return false;
    label = label_of(word.substr(0, len));
    return true;
}

bool position_label(std::string_view rest, std::array<char, 2>& label) {
    std::size_t at = 0;
    std::string_view w = next_word(rest, at);
    if (!w.empty() && is_comment_mark(w[0])) {
        w.remove_prefix(1);
        if (w.empty()) w = next_word(rest, at);
    }
    return element_word(w, label);
}

bool formula_labels(std::string_view title, std::span<const std::int32_t> counts,
                    std::span<std::array<char, 2>> labels) {
    std::size_t at = 0;
    const std::string_view w = next_word(after_comment_mark(title), at);
    std::size_t i = 0, found = 0;
    while (i < w.size()) {
        if (found == labels.size() || !is_upper(w[i])) return false;
        const std::size_t len = i + 1 < w.size() && is_lower(w[i + 1]) ? 2 : 1;
        const std::string_view symbol = w.substr(i, len);
        if (!is_symbol(symbol)) return false;
        i += len;
        std::int64_t count = 0;
        const std::size_t digits = i;
        while (i < w.size() && textio::is_digit(w[i]) && count <= INT32_MAX) count = count * 10 + (w[i++] - '0');
        if (i == digits || count != counts[found]) return false;
        labels[found++] = label_of(symbol);
    }
    return found == labels.size() && found > 0;
}

bool title_labels(std::string_view title, std::span<std::array<char, 2>> labels) {
    title = after_comment_mark(title);
    std::size_t at = 0;
    for (auto& label : labels)
        if (!element_word(next_word(title, at), label)) return false;
    return true;
}

void numbered_labels(std::span<std::array<char, 2>> labels) {
    for (std::size_t s = 0; s < labels.size(); ++s) labels[s] = numbered_label(s + 1);
}

}  // namespace mod_poscar

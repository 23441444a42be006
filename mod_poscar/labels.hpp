// Species labels for a POSCAR without a species-name line: from the words
// after the positions, a formula title, the title's words, or numbered.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace mod_poscar {

// True when word is an element symbol (H to Og, exact case) alone or followed by
// a character that is not an ASCII letter (Si8, Fe_pv, Ga.d); len is then the
// symbol's length.
bool element_prefix(std::string_view word, std::size_t& len);

// The symbol of a word that names an element: the word cut at its first
// character that is not an ASCII letter is a symbol (Fe1 and Fe_pv give Fe).
bool element_word(std::string_view word, std::array<char, 2>& label);

// The label a position record gives after its values (`rest`, the record from
// where they end): its next word names an element, or does so right after a
// # or ! (`# Xe1`, `!Fe`).
bool position_label(std::string_view rest, std::array<char, 2>& label);

// Labels from a formula title: its first word (after a leading # or !) is a
// run of element symbols each followed by its count (Fe4P4O16), as many as
// there are labels, the counts those of the counts line.
bool formula_labels(std::string_view title, std::span<const std::int32_t> counts,
                    std::span<std::array<char, 2>> labels);

// Labels from the title's words: when its first labels.size() words (split at
// blanks, tabs and commas, after a leading # or !) all start with an element
// symbol, those symbols, blank-padded.
bool title_labels(std::string_view title, std::span<std::array<char, 2>> labels);

// "X1".."X9" for species 1 to 9 and the last two digits of the species number
// from 10 on (so labels repeat past 99: "00" is species 100, "01" species 101).
void numbered_labels(std::span<std::array<char, 2>> labels);

}  // namespace mod_poscar

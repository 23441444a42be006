// Species labels for a POSCAR without a species-name line.
#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace mod_poscar {

// True when word is an element symbol (H to Og, exact case) alone or followed by
// a character that is not an ASCII letter (Si8, Fe_pv, Ga.d); len is then the
// symbol's length.
bool element_prefix(std::string_view word, std::size_t& len);

// Labels taken from the title: when its first labels.size() words (split at
// blanks, tabs and commas) all start with an element symbol, those symbols,
// blank-padded; otherwise "X1".."X9" for species 1 to 9 and the last two digits
// of the species number from 10 on (so labels repeat past 99: "00" is species
// 100, "01" species 101).
void title_labels(std::string_view title, std::span<std::array<char, 2>> labels);

}  // namespace mod_poscar

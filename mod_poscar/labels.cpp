// Species labels without a names line: element symbols taken from the title,
// otherwise X1, X2, ...
#include "mod_poscar/labels.hpp"

#include <algorithm>

#include "textio/numeric.hpp"

namespace mod_poscar {

namespace {

using textio::is_letter;

// Elements 1 to 118, H to Og.
constexpr std::string_view symbols[] = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",  "Cl", "Ar",
    "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr",
    "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe",
    "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf",
    "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
    "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf", "Db", "Sg", "Bh", "Hs",
    "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og",
};


bool is_symbol(std::string_view s) { return std::find(std::begin(symbols), std::end(symbols), s) != std::end(symbols); }

bool is_separator(char c) { return c == ' ' || c == '\t' || c == ','; }

// The two-character label of species s (from 1) when the title gives none.
std::array<char, 2> numbered_label(std::size_t s) {
    if (s <= 9) return {'X', static_cast<char>('0' + s)};
    return {static_cast<char>('0' + s / 10 % 10), static_cast<char>('0' + s % 10)};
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

void title_labels(std::string_view title, std::span<std::array<char, 2>> labels) {
    std::size_t found = 0, i = 0;
    while (found < labels.size()) {
        while (i < title.size() && is_separator(title[i])) ++i;
        if (i == title.size()) break;
        std::size_t j = i;
        while (j < title.size() && !is_separator(title[j])) ++j;
        std::size_t len;
        if (!element_prefix(title.substr(i, j - i), len)) break;
        labels[found] = {title[i], len == 2 ? title[i + 1] : ' '};
        ++found;
        i = j;
    }
    if (found == labels.size()) return;
    for (std::size_t s = 0; s < labels.size(); ++s) labels[s] = numbered_label(s + 1);
}

}  // namespace mod_poscar

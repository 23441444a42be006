// What is checked once the whole STRU is read (not for use outside the
// reader): the sections it must have, the blocks matched to species lines, the
// first label, the lattice, the atoms and their overlap.
#pragma once
#include <string_view>

#include "mod_stru/stru_file.hpp"
#include "mod_stru/stru_words.hpp"

namespace mod_stru {

// The sections the file gave, by section.
struct sections_seen {
    bool given[known_sections] = {};
};

// In this order: a missing section, a block whose label no species line left
// takes, a first label that cannot start a names line (7); the lattice (2);
// no atoms (6); two atoms that overlap (3). `name` is the input's.
void check_stru(stru_file& f, const sections_seen& seen, std::string_view name);

}  // namespace mod_stru

// The structure file writer: STRU records from a crystal structure.
#pragma once
#include "crystal/crystal.hpp"
#include "mod_stru/stru_extras.hpp"

namespace mod_stru {

// Refuses (status 5) when a value the writer would write does not fit its field.
void check_stru_fields(const mod_crystal::crystal& c);

// Writes every record of STRU to the unit, with the species data the options
// gave (an empty one: the structure's labels, no orbitals, no moments, the
// fixed texts 1.00 and ./).
void write_stru(int unit, const mod_crystal::crystal& c, const stru_extras& extras);

}  // namespace mod_stru

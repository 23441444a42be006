// The structure file writer: STRU records from the crystal structure state.
#pragma once

#include "velkorin/species_data.hpp"

namespace velkorin {

// Angstrom per bohr (0x3FE0EF052047C080): the lattice constant is written in bohr.
// It is the conversion factor this format's users expect, not a value to update
// to a newer CODATA figure: changing it changes every STRU's lattice constant,
// and with it the lengths its Cartesian positions (in units of that constant)
// stand for, and no STRU already written would match one written again.
inline constexpr double bohr = 0.529177249;

// Refuses (status 5) when a value the writer would write does not fit its field.
void check_stru_fields();

// Writes every record of STRU to the unit, with the species data the options
// gave (an empty one: labels from the state, no orbitals, no moments, the fixed
// texts 1.00 and ./).
void write_stru(int unit, const species_data& species);

}  // namespace velkorin

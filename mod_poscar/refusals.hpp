// The reader's refusals: exit status and line of each (see textio/stops.hpp).
#pragma once
#include "textio/stops.hpp"

namespace mod_poscar::refusals {

// %s: the name of the input.
inline constexpr textio::refusal_text not_found{1, "Error: file = %s is not found, ABORTING!"};
inline constexpr textio::refusal_text bad_lattice{2, "   ERROR in lattice cell. Stop!!!"};
// %d and %d: the first overlapping pair, numbered from 1.
inline constexpr textio::refusal_text overlap{3, "   ERROR: atoms %d and %d overlap. Stop!!!"};
// %d: the first species with a negative count, numbered from 1.
inline constexpr textio::refusal_text negative_count{4, "   ERROR: negative atom count for species %d. Stop!!!"};
// %s: the name of the input.
inline constexpr textio::refusal_text no_atoms{6, "   ERROR: no atoms in %s. Stop!!!"};

}  // namespace mod_poscar::refusals

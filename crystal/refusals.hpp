// The refusals both formats' readers share: exit status and line of each (see
// textio/stops.hpp). %s: the name of the input.
#pragma once
#include "textio/stops.hpp"

namespace mod_crystal::refusals {

inline constexpr textio::refusal_text not_found{1, "Error: file = %s is not found, ABORTING!"};
inline constexpr textio::refusal_text bad_lattice{2, "   ERROR in lattice cell. Stop!!!"};
// %d and %d: the first overlapping pair, numbered from 1 in the order the file gives the atoms.
inline constexpr textio::refusal_text overlap{3, "   ERROR: atoms %d and %d overlap. Stop!!!"};
inline constexpr textio::refusal_text no_atoms{6, "   ERROR: no atoms in %s. Stop!!!"};
// Status 7, a layout that does not hold together.
inline constexpr textio::refusal_text not_plain_text{7, "   ERROR: %s is not a plain text file. Stop!!!"};

}  // namespace mod_crystal::refusals

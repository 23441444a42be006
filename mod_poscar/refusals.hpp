// The reader's refusals: exit status and line of each (see textio/stops.hpp).
#pragma once
#include "crystal/refusals.hpp"
#include "textio/stops.hpp"

namespace mod_poscar::refusals {

using mod_crystal::refusals::bad_lattice;
using mod_crystal::refusals::no_atoms;
using mod_crystal::refusals::not_found;
using mod_crystal::refusals::not_plain_text;
using mod_crystal::refusals::overlap;

// %d: the first species with a negative count, numbered from 1.
inline constexpr textio::refusal_text negative_count{4, "   ERROR: negative atom count for species %d. Stop!!!"};

// Status 7, a layout that does not hold together.
// %d the line of the scale, %s the input.
inline constexpr textio::refusal_text scale_factors{7, "   ERROR: line %d of %s must hold one scale factor or three. Stop!!!"};
inline constexpr textio::refusal_text factors_not_positive{7, "   ERROR: three scale factors must all be positive. Stop!!!"};
// %s the input, %d the names, %d the counts.
inline constexpr textio::refusal_text names_and_counts{7, "   ERROR: %s names %d species but gives %d atom counts. Stop!!!"};
// %s the comment's first word (its first 20 bytes), %d its line, %s the input.
inline constexpr textio::refusal_text not_a_count{7, "   ERROR: '%s' on line %d of %s is not an atom count. Stop!!!"};
// %d the line, %s the input.
inline constexpr textio::refusal_text not_a_mode{
    7, "   ERROR: line %d of %s should give the coordinate mode (Direct or Cartesian). Stop!!!"};
// %d the line, %s the input, %d the vector, from 1.
inline constexpr textio::refusal_text incomplete_lattice{
    7, "   ERROR: line %d of %s holds no complete lattice vector %d. Stop!!!"};
// %d the line, %s the input, %d the atom, %d the atoms.
inline constexpr textio::refusal_text incomplete_position{
    7, "   ERROR: line %d of %s holds no complete position for atom %d of %d. Stop!!!"};

}  // namespace mod_poscar::refusals

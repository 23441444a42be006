// The refusals of STRU's reader and writer: exit status and line of each (see textio/stops.hpp).
// %s the name of the input where it stands for the file; quoted words and labels
// are their first 20 bytes.
#pragma once
#include "crystal/refusals.hpp"
#include "textio/stops.hpp"

namespace mod_stru::refusals {

using mod_crystal::refusals::bad_lattice;
using mod_crystal::refusals::no_atoms;
using mod_crystal::refusals::not_found;
using mod_crystal::refusals::not_plain_text;
using mod_crystal::refusals::overlap;

// The writer: a value that does not fit its field.
inline constexpr textio::refusal_text field_overflow{5, "   ERROR: a value does not fit its field in STRU. Stop!!!"};

// Status 7, a layout that does not hold together.
// %s the input, %s the section keyword.
inline constexpr textio::refusal_text no_section{7, "   ERROR: %s has no %s section. Stop!!!"};
inline constexpr textio::refusal_text no_vectors{
    7, "   ERROR: %s has no LATTICE_VECTORS section (a lattice named by latname is not read). Stop!!!"};
// %d the line, %s the input, %s the keyword.
inline constexpr textio::refusal_text second_section{7, "   ERROR: line %d of %s gives %s a second time. Stop!!!"};
// %s the word, %d its line, %s the input.
inline constexpr textio::refusal_text not_a_number{7, "   ERROR: '%s' on line %d of %s is not a number. Stop!!!"};
inline constexpr textio::refusal_text not_a_keyword{7, "   ERROR: '%s' on line %d of %s is not an atom keyword. Stop!!!"};
inline constexpr textio::refusal_text not_a_count{7, "   ERROR: '%s' on line %d of %s is not an atom count. Stop!!!"};
inline constexpr textio::refusal_text not_a_flag{7, "   ERROR: '%s' on line %d of %s is not a move flag (0 or 1). Stop!!!"};
// %d the line, %s the input, %s the keyword as written.
inline constexpr textio::refusal_text keyword_twice{7, "   ERROR: line %d of %s gives %s twice for one atom. Stop!!!"};
// %d the line, %s the input, %s the keyword, %d how many numbers follow it.
inline constexpr textio::refusal_text keyword_numbers{7, "   ERROR: line %d of %s gives %s %d numbers. Stop!!!"};
// %d the line, %s the input.
inline constexpr textio::refusal_text not_a_mode{
    7, "   ERROR: line %d of %s should give the coordinate mode (Direct, Cartesian, Cartesian_au, "
       "Cartesian_angstrom, or a centred form). Stop!!!"};
inline constexpr textio::refusal_text no_lattice_constant{
    7, "   ERROR: line %d of %s should give the lattice constant. Stop!!!"};
// %d the line, %s the input, %d the vector.
inline constexpr textio::refusal_text no_vector{
    7, "   ERROR: line %d of %s should give lattice vector %d (three numbers). Stop!!!"};
// %d the line, %s the input, %s the label.
inline constexpr textio::refusal_text no_magnetism{7, "   ERROR: line %d of %s should give the magnetism of species %s. Stop!!!"};
inline constexpr textio::refusal_text no_count{7, "   ERROR: line %d of %s should give the atom count of species %s. Stop!!!"};
inline constexpr textio::refusal_text unlisted_species{
    7, "   ERROR: line %d of %s names species '%s', which ATOMIC_SPECIES does not list. Stop!!!"};
inline constexpr textio::refusal_text label_not_a_name{
    7, "   ERROR: line %d of %s gives species label '%s', which cannot start a POSCAR names line. Stop!!!"};
// %d the line, %s the input, %d the atom and %d the atoms of the block, %s its label.
inline constexpr textio::refusal_text incomplete_position{
    7, "   ERROR: line %d of %s holds no complete position for atom %d of %d of species %s. Stop!!!"};
// %s the input, %s the label, %d the atoms, %d the atom lines found.
inline constexpr textio::refusal_text ends_in_block{
    7, "   ERROR: %s ends inside the block of species %s: %d atoms, %d lines. Stop!!!"};

}  // namespace mod_stru::refusals

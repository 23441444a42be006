// The length unit of STRU's lattice constant.
#pragma once

namespace mod_stru {

// Angstrom per bohr (0x3FE0EF052047C080): the lattice constant is written in bohr.
// It is the conversion factor this format's users expect, not a value to update
// to a newer CODATA figure: changing it changes every STRU's lattice constant,
// and with it the lengths its Cartesian positions (in units of that constant)
// stand for, and no STRU already written would match one written again.
inline constexpr double bohr = 0.529177249;

}  // namespace mod_stru

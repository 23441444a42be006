// What the overlap dispatch (overlap.cpp) shares with its two searches, the
// counted grid (overlap_grid.cpp) and the sorted sweep (overlap_sweep.cpp).
#pragma once
#include <cmath>
#include <cstddef>
#include <span>

#include "crystal/overlap.hpp"

namespace mod_crystal {

// An atom with a coordinate that is not finite overlaps nothing (its
// differences are infinite or NaN), so the searches pass over it.
inline bool finite(const double* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// The bounding box of the finite atoms, and how many there are.
struct atom_box {
    double lo[3] = {INFINITY, INFINITY, INFINITY};
    double hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    std::size_t finite = 0;
};

// The smallest atom of an overlapping pair (n for none), for at least two
// finite atoms in the box; false when the layout is too crowded for the grid
// (or its box beyond the double range, or n beyond 32 bits), and nothing is
// decided.
bool grid_first_atom(const atom_places& atoms, std::size_t n, const atom_box& box, std::size_t& best);

// The same for any layout, by a sort and a sweep.
std::size_t sweep_first_atom(const atom_places& atoms, std::size_t n, const atom_box& box);

}  // namespace mod_crystal

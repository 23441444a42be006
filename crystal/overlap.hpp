// The overlap test: two atoms closer than the tolerance on every axis.
#pragma once
#include <cstddef>
#include <span>

namespace mod_crystal {

// The single-precision value nearest 0.001, widened to double.
inline constexpr double overlap_tolerance = 0.0010000000474974513;

// |a(k) - b(k)| < tolerance on all three axes; a NaN difference is never close.
inline bool atoms_overlap(const double* a, const double* b) {
    auto close = [](double d) { return (d < 0 ? -d : d) < overlap_tolerance; };
    return close(a[0] - b[0]) && close(a[1] - b[1]) && close(a[2] - b[2]);
}

// The first overlapping pair of the n atoms in posca (3 values each) in the
// order of an all-pairs loop: the smallest i that has a partner, then its
// smallest partner j > i (0-based). False when no pair overlaps. Near-linear:
// a counted grid, or a sort and a sweep for a crowded layout; at most 32 bytes
// per atom, allocated once.
bool first_overlap(std::span<const double> posca, std::size_t n, std::size_t& i, std::size_t& j);

}  // namespace mod_crystal

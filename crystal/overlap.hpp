// The overlap test: two atoms closer than the tolerance on every axis.
#pragma once
#include <cstddef>
#include <span>

#include "crystal/crystal.hpp"

namespace mod_crystal {

// The single-precision value nearest 0.001, widened to double.
inline constexpr double overlap_tolerance = 0.0010000000474974513;

// |a(k) - b(k)| < tolerance on all three axes; a NaN difference is never close.
inline bool atoms_overlap(const double* a, const double* b) {
    auto close = [](double d) { return (d < 0 ? -d : d) < overlap_tolerance; };
    return close(a[0] - b[0]) && close(a[1] - b[1]) && close(a[2] - b[2]);
}

// The Cartesian places the overlap test compares, made from a position table
// as they are needed: each vector as it stands, or through kardir with
// to_fractional (when given) and then dire2car with to_cartesian (when given),
// the same sums, bit for bit, as the tables those routines fill. So no second
// table of a million atoms (24 MB) is made for the test.
struct atom_places {
    const double* table;
    const matrix3* to_fractional = nullptr;
    const matrix3* to_cartesian = nullptr;

    void at(std::size_t i, double out[3]) const {
        const double* r = table + 3 * i;
        double x = r[0], y = r[1], z = r[2];
        if (to_fractional != nullptr) {
            const matrix3& b = *to_fractional;
            double d[3];
            for (int j = 1; j <= 3; ++j) d[j - 1] = (b[idx(1, j)] * x + b[idx(2, j)] * y) + b[idx(3, j)] * z;
            x = d[0], y = d[1], z = d[2];
        }
        if (to_cartesian == nullptr) {
            out[0] = x, out[1] = y, out[2] = z;
            return;
        }
        const matrix3& a = *to_cartesian;
        for (int i3 = 1; i3 <= 3; ++i3) out[i3 - 1] = (a[idx(i3, 1)] * x + a[idx(i3, 2)] * y) + a[idx(i3, 3)] * z;
    }
};

// The first overlapping pair of the n atoms in posca (3 values each) in the
// order of an all-pairs loop: the smallest i that has a partner, then its
// smallest partner j > i (0-based). False when no pair overlaps. Near-linear:
// a counted grid, or a sort and a sweep for a crowded layout; at most 32 bytes
// per atom, allocated once.
bool first_overlap(std::span<const double> posca, std::size_t n, std::size_t& i, std::size_t& j);

// The same over places made on the fly.
bool first_overlap(const atom_places& atoms, std::size_t n, std::size_t& i, std::size_t& j);

}  // namespace mod_crystal

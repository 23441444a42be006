// Grid cells for the overlap test. Each coordinate falls into the cell
// floor(x / tolerance), computed exactly, so two atoms that overlap lie in the
// same or neighbouring cells on every axis: the computed |x - y| < t implies the
// exact difference is below t (t is a double and rounding is monotone), hence
// the exact quotients differ by less than one. A sweep over the atoms sorted by
// cell looks at the 27 cells around each; the first atom (by number) with a
// partner among them is the first I of an all-pairs loop. Atoms numbered above
// the best found so far are passed over, so a crowd of copies costs no more
// than one scan of its neighbourhood.
#include "mod_poscar/overlap.hpp"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

namespace mod_poscar {

namespace {

__extension__ typedef unsigned __int128 u128;

// From 2^44 on, doubles are more than the tolerance apart (the spacing is 2^-9
// below 2^44 already), so an overlap there means equal values and any key that
// separates different values serves: the bit pattern of |x| with the sign of x,
// far outside the range of the quotient keys (below 2^55 in magnitude).
constexpr double far = 0x1p44;

struct parts {
    std::uint64_t m;  // 2^52 <= m < 2^53
    int e;
};

parts split(double v) {  // v positive and normal
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    return {(bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52), static_cast<int>(bits >> 52) - 1075};
}

// floor(x / tolerance) in exact integer arithmetic, DBL_MIN <= |x| < 2^44.
std::int64_t exact_floor(double x) {
    const parts px = split(std::fabs(x)), pt = split(overlap_tolerance);
    const int s = px.e - pt.e;  // |x| / t = (m / mt) * 2^s, at most 2^54
    std::uint64_t q = 0;
    bool remainder = true;
    if (s >= 0) {
        const u128 num = static_cast<u128>(px.m) << s;  // below 2^107
        q = static_cast<std::uint64_t>(num / pt.m);
        remainder = num % pt.m != 0;
    }
    const auto k = static_cast<std::int64_t>(q);
    return x > 0 ? k : -k - (remainder ? 1 : 0);
}

std::int64_t cell_of(double x) {
    const double a = std::fabs(x);
    if (a < DBL_MIN) return 0;  // a subnormal counts as zero, as in the subtraction
    if (a >= far) return x > 0 ? std::bit_cast<std::int64_t>(x) : -std::bit_cast<std::int64_t>(a);
    // Fast path: the rounded quotient is within 2^-13 of the exact one here, so
    // a fraction clear of both ends gives the exact floor.
    const double q = x / overlap_tolerance;
    const double f = std::floor(q);
    const double r = q - f;
    if (a < 0x1p30 && r >= 0x1p-12 && r <= 1 - 0x1p-12) return static_cast<std::int64_t>(f);
    return exact_floor(x);
}

// A cell: three keys, compared in order x, y, z.
struct cell {
    std::int64_t k[3];
    bool operator<(const cell& o) const {
        if (k[0] != o.k[0]) return k[0] < o.k[0];
        if (k[1] != o.k[1]) return k[1] < o.k[1];
        return k[2] < o.k[2];
    }
    cell moved(int dx, int dy, int dz) const { return {{k[0] + dx, k[1] + dy, k[2] + dz}}; }
};

// An atom in the sweep: its cell and its number.
struct entry {
    cell c;
    std::size_t i;
    bool operator<(const entry& o) const { return c < o.c || (!(o.c < c) && i < o.i); }
};

// The smallest atom with a partner of higher number among its cell's
// neighbours, or n.
std::size_t sweep(std::span<const double> posca, std::size_t n, std::vector<entry>& atoms) {
    // Cells in order, atoms of a cell by number: the cells next to a cell on
    // two axes, (x + dx, y + dy, z - 1 .. z + 1), form one run of entries, and
    // where it starts only moves forward as the sweep goes on.
    std::sort(atoms.begin(), atoms.end());
    const std::size_t m = atoms.size();
    std::size_t from[9] = {};
    std::size_t best = n;
    for (const auto& e : atoms) {
        if (e.i >= best) continue;  // cannot come first; its runs are caught up later
        const double* p = &posca[3 * e.i];
        bool found = false;
        for (int d = 0; d < 9 && !found; ++d) {
            const cell lo = e.c.moved(d / 3 - 1, d % 3 - 1, -1), hi = e.c.moved(d / 3 - 1, d % 3 - 1, 1);
            std::size_t& b = from[d];
            while (b < m && atoms[b].c < lo) ++b;
            for (std::size_t c = b; c < m && !(hi < atoms[c].c); ++c) {
                const std::size_t j = atoms[c].i;
                if (j > e.i && atoms_overlap(p, &posca[3 * j])) {
                    found = true;
                    break;
                }
            }
        }
        if (found) best = e.i;
    }
    return best;
}

// The smallest partner j > i of atom i, by a plain pass over the atoms.
std::size_t smallest_partner(std::span<const double> posca, std::size_t n, std::size_t i) {
    for (std::size_t j = i + 1; j < n; ++j)
        if (atoms_overlap(&posca[3 * i], &posca[3 * j])) return j;
    return n;
}

}  // namespace

bool first_overlap(std::span<const double> posca, std::size_t n, std::size_t& i_out, std::size_t& j_out) {
    if (n < 2) return false;
    std::vector<entry> atoms;
    atoms.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double* p = &posca[3 * i];
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
        atoms.push_back({{{cell_of(p[0]), cell_of(p[1]), cell_of(p[2])}}, i});
    }
    const std::size_t best = sweep(posca, n, atoms);
    if (best == n) return false;
    i_out = best;
    j_out = smallest_partner(posca, n, best);
    return true;
}

}  // namespace mod_poscar

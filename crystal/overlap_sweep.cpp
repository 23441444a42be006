// The sorted sweep, for layouts the counted grid declines: each coordinate
// falls into the cell floor(x / tolerance), computed exactly, so two atoms that
// overlap lie in the same or neighbouring cells on every axis (the computed
// |x - y| < t implies the exact difference is below t, t being a double and
// rounding monotone, hence the exact quotients differ by less than one). A
// sweep over the atoms sorted by cell looks at the 27 cells around each; the
// first atom (by number) with a partner among them is the first I of an
// all-pairs loop. Atoms numbered above the best found so far are passed over,
// so a crowd of copies costs no more than one scan of its neighbourhood.
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "crystal/overlap.hpp"
#include "crystal/overlap_search.hpp"
#include "textio/numeric.hpp"

namespace mod_crystal {

namespace {

using textio::u128;

// From 2^44 on, doubles are more than the tolerance apart (the spacing is 2^-9
// below 2^44 already), so an overlap there means equal values and any key that
// separates different values serves: the bit pattern of |x| with the sign of x,
// far outside the range of the quotient keys (below 2^55 in magnitude).
constexpr double far = 0x1p44;

// floor(x / tolerance) in exact integer arithmetic, DBL_MIN <= |x| < 2^44.
std::int64_t exact_floor(double x) {
    const textio::binary_parts px = textio::split_double(std::fabs(x)), pt = textio::split_double(overlap_tolerance);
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
    // a fraction clear of both ends gives the exact floor. bench_overlap (sweep
    // alone): 68 ms against 80 always exact for a million-atom crystal, 68 against 94 shuffled.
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
};

// The same order in one word, when the three key ranges fit 64 bits together:
// each axis's keys offset to start at 1 and given the bits its range needs with
// room for one step either side, x highest. A step of one on an axis then never
// borrows from or carries into the next field.
struct packing {
    std::int64_t low[3];  // the key written as field value 0
    int shift[3];
    int bits;  // in use
};

// Keys grow with coordinates, so the box's corners give the key ranges. False
// when they do not fit one word.
bool plan_packing(const atom_box& box, packing& pk) {
    int width[3];
    for (int a = 0; a < 3; ++a) {
        const std::int64_t kmin = cell_of(box.lo[a]);
        pk.low[a] = kmin - 1;
        // Field values 0 .. range + 2: the keys from 1, and a step each side.
        const std::uint64_t range = static_cast<std::uint64_t>(cell_of(box.hi[a])) - static_cast<std::uint64_t>(kmin);
        if (range > (std::uint64_t{1} << 62)) return false;
        width[a] = std::bit_width(range + 2);
    }
    pk.bits = width[0] + width[1] + width[2];
    pk.shift[2] = 0;
    pk.shift[1] = width[2];
    pk.shift[0] = width[2] + width[1];
    return pk.bits <= 64;
}

// An atom in the sweep: its cell and its number.
template <class Cell>
struct entry {
    Cell c;
    std::size_t i;
    bool operator<(const entry& o) const { return c < o.c || (!(o.c < c) && i < o.i); }
};

// Stable sort by cell word, 11 bits a pass (the counts stay in the first-level
// cache); atoms come in by number, so each cell's atoms stay in number order.
// Passes over a digit that all share are skipped.
void radix_sort(std::vector<entry<std::uint64_t>>& a, int bits) {
    constexpr int digit = 11, radix = 1 << digit;
    const int passes = (bits + digit - 1) / digit;
    auto bucket = [](const entry<std::uint64_t>& e, int p) { return (e.c >> (digit * p)) & (radix - 1); };
    std::vector<std::size_t> count(static_cast<std::size_t>(passes) * radix, 0);
    for (const auto& e : a)
        for (int p = 0; p < passes; ++p) ++count[p * radix + bucket(e, p)];
    std::vector<entry<std::uint64_t>> b(a.size());
    for (int p = 0; p < passes; ++p) {
        std::size_t* c = &count[p * radix];
        if (c[bucket(a[0], p)] == a.size()) continue;
        std::size_t sum = 0;
        for (int d = 0; d < radix; ++d) sum += std::exchange(c[d], sum);
        for (const auto& e : a) b[c[bucket(e, p)]++] = e;
        a.swap(b);
    }
}

// The smallest atom with a partner of higher number among its cell's
// neighbours, or n. The atoms are sorted by cell, each cell's by number: the
// cells next to a cell on two axes, (x + dx, y + dy, z - 1 .. z + 1), form one
// run of entries from rows(c, d).first to .second (d = 3 (dx + 1) + dy + 1),
// and where it starts only moves forward as the sweep goes on.
template <class Cell, class Rows>
std::size_t sweep(const atom_places& places, std::size_t n, const std::vector<entry<Cell>>& atoms, Rows rows) {
    const std::size_t m = atoms.size();
    std::size_t from[9] = {};
    std::size_t best = n;
    for (const auto& e : atoms) {
        if (e.i >= best) continue;  // cannot come first; its runs are caught up later
        double p[3], q[3];
        places.at(e.i, p);
        bool found = false;
        for (int d = 0; d < 9 && !found; ++d) {
            const auto [lo, hi] = rows(e.c, d);
            std::size_t& b = from[d];
            while (b < m && atoms[b].c < lo) ++b;
            for (std::size_t c = b; c < m && !(hi < atoms[c].c); ++c) {
                const std::size_t j = atoms[c].i;
                if (j <= e.i) continue;
                places.at(j, q);
                if (atoms_overlap(p, q)) {
                    found = true;
                    break;
                }
            }
        }
        if (found) best = e.i;
    }
    return best;
}

std::size_t packed_sweep(const atom_places& places, std::size_t n, const packing& pk) {
    std::vector<entry<std::uint64_t>> atoms;
    atoms.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        double p[3];
        places.at(i, p);
        if (!finite(p)) continue;
        std::uint64_t w = 0;
        for (int a = 0; a < 3; ++a) w |= static_cast<std::uint64_t>(cell_of(p[a]) - pk.low[a]) << pk.shift[a];
        atoms.push_back({w, i});
    }
    radix_sort(atoms, pk.bits);
    std::uint64_t step[9];  // (dx, dy) as a word offset, wrapping modulo 2^64
    for (int d = 0; d < 9; ++d)
        step[d] = (static_cast<std::uint64_t>(d / 3 - 1) << pk.shift[0]) + (static_cast<std::uint64_t>(d % 3 - 1) << pk.shift[1]);
    return sweep(places, n, atoms, [&](std::uint64_t c, int d) {
        return std::pair<std::uint64_t, std::uint64_t>{c + step[d] - 1, c + step[d] + 1};
    });
}

std::size_t general_sweep(const atom_places& places, std::size_t n) {
    std::vector<entry<cell>> atoms;
    atoms.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        double p[3];
        places.at(i, p);
        if (finite(p)) atoms.push_back({{{cell_of(p[0]), cell_of(p[1]), cell_of(p[2])}}, i});
    }
    std::sort(atoms.begin(), atoms.end());
    return sweep(places, n, atoms, [](const cell& c, int d) {
        const cell lo{{c.k[0] + d / 3 - 1, c.k[1] + d % 3 - 1, c.k[2] - 1}};
        return std::pair<cell, cell>{lo, {{lo.k[0], lo.k[1], c.k[2] + 1}}};
    });
}

}  // namespace

std::size_t sweep_first_atom(const atom_places& places, std::size_t n, const atom_box& box) {
    packing pk;
    // One-word keys and a radix sort, bench_overlap (sweep alone): 68 ms against 163 with
    // three keys and std::sort for a million-atom crystal, 27 against 99 for one spot.
    return plan_packing(box, pk) ? packed_sweep(places, n, pk) : general_sweep(places, n);
}

}  // namespace mod_crystal

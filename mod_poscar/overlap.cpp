// Grid hashing for the overlap test. Each coordinate falls into the cell
// floor(x / tolerance), computed exactly, so two atoms that overlap lie in the
// same or neighbouring cells on every axis: the computed |x - y| < t implies the
// exact difference is below t (t is a double and rounding is monotone), hence
// the exact quotients differ by less than one. Each atom looks at its 27
// neighbouring cells, atoms in index order, so the first atom with a partner is
// the first I of an all-pairs loop.
#include "mod_poscar/overlap.hpp"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace mod_poscar {

namespace {

__extension__ typedef unsigned __int128 u128;

// From 2^44 on, doubles are more than the tolerance apart (the spacing is 2^-9
// below 2^44 already), so an overlap there means equal values and any key that
// separates different values serves: the bit pattern, which lies far outside
// the range of the quotient keys (below 2^54).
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
    if (a >= far) return std::bit_cast<std::int64_t>(x);
    // Fast path: the rounded quotient is within 2^-13 of the exact one here, so
    // a fraction clear of both ends gives the exact floor.
    const double q = x / overlap_tolerance;
    const double f = std::floor(q);
    const double r = q - f;
    if (a < 0x1p30 && r >= 0x1p-12 && r <= 1 - 0x1p-12) return static_cast<std::int64_t>(f);
    return exact_floor(x);
}

std::uint64_t hash_cell(const std::int64_t* k) {
    std::uint64_t h = static_cast<std::uint64_t>(k[0]) * 0x9E3779B97F4A7C15u ^
                      static_cast<std::uint64_t>(k[1]) * 0xC2B2AE3D27D4EB4Fu ^
                      static_cast<std::uint64_t>(k[2]) * 0x165667B19E3779F9u;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9u;
    h ^= h >> 32;
    return h;
}

template <class Index>
struct grid {
    static constexpr Index none = std::numeric_limits<Index>::max();
    static constexpr Index skipped = none - 1;  // an atom with a coordinate that is not finite

    std::vector<std::int64_t> keys;  // 3 per atom
    std::vector<Index> next;         // next atom of the same cell, ascending
    std::vector<Index> heads;        // open addressing: the smallest atom of a cell
    std::uint64_t mask = 0;

    bool same(Index atom, const std::int64_t* k) const {
        const std::int64_t* a = &keys[3 * static_cast<std::size_t>(atom)];
        return a[0] == k[0] && a[1] == k[1] && a[2] == k[2];
    }
    std::uint64_t slot(const std::int64_t* k) const {
        std::uint64_t h = hash_cell(k) & mask;
        while (heads[h] != none && !same(heads[h], k)) h = (h + 1) & mask;
        return h;
    }

    void build(std::span<const double> posca, std::size_t n) {
        keys.resize(3 * n);
        next.assign(n, skipped);
        std::size_t filled = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double* p = &posca[3 * i];
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
            for (int a = 0; a < 3; ++a) keys[3 * i + a] = cell_of(p[a]);
            next[i] = none;
            ++filled;
        }
        const std::size_t cap = std::bit_ceil(2 * filled + 16);
        heads.assign(cap, none);
        mask = cap - 1;
        for (std::size_t i = n; i-- > 0;) {  // pushed in front: lists come out ascending
            if (next[i] == skipped) continue;
            const std::uint64_t h = slot(&keys[3 * i]);
            next[i] = heads[h];
            heads[h] = static_cast<Index>(i);
        }
    }

    // The smallest partner j > i of atom i, or none.
    Index partner(std::span<const double> posca, std::size_t i, bool first_found) const {
        const std::int64_t* k = &keys[3 * i];
        const double* p = &posca[3 * i];
        Index best = none;
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz) {
                    const std::int64_t c[3] = {k[0] + dx, k[1] + dy, k[2] + dz};
                    for (Index j = heads[slot(c)]; j != none && j < best; j = next[j]) {
                        if (j <= i || !atoms_overlap(p, &posca[3 * static_cast<std::size_t>(j)])) continue;
                        if (first_found) return j;
                        best = j;  // lists are ascending: the first partner in a cell is its smallest
                        break;
                    }
                }
        return best;
    }

    bool first(std::span<const double> posca, std::size_t n, std::size_t& i_out, std::size_t& j_out) const {
        for (std::size_t i = 0; i < n; ++i) {
            if (next[i] == skipped || partner(posca, i, true) == none) continue;
            i_out = i;
            j_out = partner(posca, i, false);
            return true;
        }
        return false;
    }
};

template <class Index>
bool search(std::span<const double> posca, std::size_t n, std::size_t& i, std::size_t& j) {
    grid<Index> g;
    g.build(posca, n);
    return g.first(posca, n, i, j);
}

}  // namespace

bool first_overlap(std::span<const double> posca, std::size_t n, std::size_t& i, std::size_t& j) {
    if (n < 2) return false;
    if (n < std::numeric_limits<std::uint32_t>::max() - 1) return search<std::uint32_t>(posca, n, i, j);
    return search<std::uint64_t>(posca, n, i, j);
}

}  // namespace mod_poscar

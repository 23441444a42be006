// Two ways to the first overlapping pair of an all-pairs loop, both over grid
// cells that put any two overlapping atoms in the same or neighbouring cells on
// every axis.
//
// Counted grid (the common case): cells of width w >= 2.5 t over the atoms'
// bounding box, about one for every two atoms, numbered x fastest; the atoms
// are counted into cell order. The cell of x on an axis is the integer part of
// u = fl(fl(x - lo) * fl(1/w)), which is within a relative 2^-51 of
// (x - lo) / w < 2^32, so within 2^-19 of it: for two atoms whose computed
// difference is below t (the exact one then is too, t being a double) the two
// u differ by less than t / w + 2^-18 < 1/2, so their cells by at most one, and
// the one in the lower cell has its u within that reach of the cell's upper
// edge (the other within reach of its lower edge). Each atom is compared with
// the rest of its cell and with the cells past the edges it is within reach
// of, up to seven; every overlapping pair is met, and the first I of an
// all-pairs loop is the smallest atom of any pair found. The sweep reads only
// the atoms' places in their cells (in 1024ths, with the number in 8 bytes);
// coordinates are compared only for places that close. A crowded layout
// (squared cell counts summing to more than eight per atom, which bounds the
// comparisons badly) goes to the sorted sweep instead, as does a bounding box
// beyond the double range.
//
// Sorted sweep: each coordinate falls into the cell floor(x / tolerance),
// computed exactly, so two atoms that overlap lie in the same or neighbouring
// cells on every axis: the computed |x - y| < t implies the exact difference is
// below t (t is a double and rounding is monotone), hence the exact quotients
// differ by less than one. A sweep over the atoms sorted by cell looks at the
// 27 cells around each; the first atom (by number) with a partner among them is
// the first I of an all-pairs loop. Atoms numbered above the best found so far
// are passed over, so a crowd of copies costs no more than one scan of its
// neighbourhood.
#include "mod_poscar/overlap.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "mod_poscar/table_memory.hpp"
#include "textio/parallel.hpp"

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

bool finite(const double* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// Keys grow with coordinates, so the smallest and largest coordinates give the
// key ranges. False when they do not fit one word (or no atom is finite).
bool plan_packing(std::span<const double> posca, std::size_t n, packing& pk) {
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (std::size_t i = 0; i < n; ++i) {
        const double* p = &posca[3 * i];
        if (!finite(p)) continue;
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    }
    if (lo[0] > hi[0]) return false;
    int width[3];
    for (int a = 0; a < 3; ++a) {
        const std::int64_t kmin = cell_of(lo[a]);
        pk.low[a] = kmin - 1;
        // Field values 0 .. range + 2: the keys from 1, and a step each side.
        const std::uint64_t range = static_cast<std::uint64_t>(cell_of(hi[a])) - static_cast<std::uint64_t>(kmin);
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
std::size_t sweep(std::span<const double> posca, std::size_t n, const std::vector<entry<Cell>>& atoms, Rows rows) {
    const std::size_t m = atoms.size();
    std::size_t from[9] = {};
    std::size_t best = n;
    for (const auto& e : atoms) {
        if (e.i >= best) continue;  // cannot come first; its runs are caught up later
        const double* p = &posca[3 * e.i];
        bool found = false;
        for (int d = 0; d < 9 && !found; ++d) {
            const auto [lo, hi] = rows(e.c, d);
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

std::size_t packed_sweep(std::span<const double> posca, std::size_t n, const packing& pk) {
    std::vector<entry<std::uint64_t>> atoms;
    atoms.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double* p = &posca[3 * i];
        if (!finite(p)) continue;
        std::uint64_t w = 0;
        for (int a = 0; a < 3; ++a) w |= static_cast<std::uint64_t>(cell_of(p[a]) - pk.low[a]) << pk.shift[a];
        atoms.push_back({w, i});
    }
    radix_sort(atoms, pk.bits);
    std::uint64_t step[9];  // (dx, dy) as a word offset, wrapping modulo 2^64
    for (int d = 0; d < 9; ++d)
        step[d] = (static_cast<std::uint64_t>(d / 3 - 1) << pk.shift[0]) + (static_cast<std::uint64_t>(d % 3 - 1) << pk.shift[1]);
    return sweep(posca, n, atoms, [&](std::uint64_t c, int d) {
        return std::pair<std::uint64_t, std::uint64_t>{c + step[d] - 1, c + step[d] + 1};
    });
}

std::size_t general_sweep(std::span<const double> posca, std::size_t n) {
    std::vector<entry<cell>> atoms;
    atoms.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double* p = &posca[3 * i];
        if (finite(p)) atoms.push_back({{{cell_of(p[0]), cell_of(p[1]), cell_of(p[2])}}, i});
    }
    std::sort(atoms.begin(), atoms.end());
    return sweep(posca, n, atoms, [](const cell& c, int d) {
        const cell lo{{c.k[0] + d / 3 - 1, c.k[1] + d % 3 - 1, c.k[2] - 1}};
        return std::pair<cell, cell>{lo, {{lo.k[0], lo.k[1], c.k[2] + 1}}};
    });
}

// ---- counted grid ---------------------------------------------------------

struct grid {
    double lo[3];
    double inv;           // 1 / w
    std::int64_t n[3];    // cells per axis
    std::size_t cells;    // n[0] n[1] n[2]
    double reach;         // t / w and the error of two values of u
    // The cell of each axis (the clamp is a guard: hi's own cell is n - 1).
    void axes(const double* p, std::int64_t c[3], double u[3]) const {
        for (int a = 0; a < 3; ++a) {
            u[a] = (p[a] - lo[a]) * inv;
            c[a] = std::min(static_cast<std::int64_t>(u[a]), n[a] - 1);
        }
    }
    std::size_t number(const std::int64_t c[3]) const { return static_cast<std::size_t>(c[0] + n[0] * (c[1] + n[1] * c[2])); }
    std::size_t cell(const double* p) const {
        std::int64_t c[3];
        double u[3];
        axes(p, c, u);
        return number(c);
    }
};

// Cells per axis floor(span / w) + 1 over the three axes, as a double.
double cell_count(const double span[3], double w) {
    double c = 1;
    for (int a = 0; a < 3; ++a) c *= std::floor(span[a] / w) + 1;
    return c;
}

// The grid for m >= 2 finite atoms in the box lo..hi;
// false when the box is beyond the double range or too many cells are needed.
bool plan_grid(const double lo[3], const double hi[3], std::size_t m, grid& g) {
    double span[3];
    for (int a = 0; a < 3; ++a) {
        span[a] = hi[a] - lo[a];
        if (!(span[a] <= DBL_MAX)) return false;
        g.lo[a] = lo[a];
    }
    const double target = 0.5 * static_cast<double>(m);
    if (target > 0x1p31) return false;
    double w = 2.5 * overlap_tolerance;  // t / w + reach error below 1/2: one side per axis
    if (cell_count(span, w) > target) {
        // Doubled until few enough, then narrowed down between w / 2 and w.
        while (cell_count(span, w) > target) w *= 2;
        double narrow = w / 2;
        for (int k = 0; k < 6; ++k) {
            const double mid = std::sqrt(narrow * w);
            (cell_count(span, mid) > target ? narrow : w) = mid;
        }
    }
    g.inv = 1 / w;
    g.cells = 1;
    for (int a = 0; a < 3; ++a) {
        g.n[a] = static_cast<std::int64_t>(span[a] * g.inv) + 1;
        g.cells *= static_cast<std::size_t>(g.n[a]);
    }
    g.reach = overlap_tolerance * g.inv * (1 + 0x1p-40) + 0x1p-17;
    return g.cells < (std::size_t{1} << 32) - 1;
}

// An atom in the counted grid: its number, and its place in its cell on each
// axis in 1024ths, 10 bits each, x lowest.
struct entry_in_cell {
    std::uint32_t number;
    std::uint32_t places;
};

std::int64_t place(const entry_in_cell& e, int axis) { return (e.places >> (10 * axis)) & 1023; }

// Ranges of atoms or cells for the workers: `parts` pieces of [0, total).
struct ranges {
    std::size_t total, parts;
    std::size_t from(std::size_t k) const { return textio::part_start(total, parts, k); }
    std::size_t to(std::size_t k) const { return from(k + 1); }
};

// Atoms below this are checked by the calling thread alone.
constexpr std::size_t parallel_atoms = std::size_t{1} << 16;

template <class F>
void over_parts(std::size_t parts, F&& f) {
    if (parts == 1) {
        f(std::size_t{0});
    } else {
        textio::run_parallel(parts, f);
    }
}

// The smallest atom of an overlapping pair, n for none; false when the layout
// is crowded (then nothing is decided). Every step but the last sum over the
// cells is split over the workers for a large table; the verdict does not
// depend on the split (the smallest atom of any pair found is the same
// whoever finds it, and the order of atoms within a cell does not matter).
bool grid_sweep(std::span<const double> posca, std::size_t n, std::size_t& best) {
    const std::size_t parts = n >= parallel_atoms ? std::min<std::size_t>(4 * textio::worker_count(), 64) : 1;
    struct box {
        double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
        std::size_t m = 0;
        std::size_t found = 0;
    };
    std::vector<box> boxes(parts);
    const ranges atoms{n, parts};
    over_parts(parts, [&](std::size_t k) {
        box& x = boxes[k];
        for (std::size_t i = atoms.from(k); i < atoms.to(k); ++i) {
            const double* p = &posca[3 * i];
            if (!finite(p)) continue;
            ++x.m;
            for (int a = 0; a < 3; ++a) {
                x.lo[a] = std::min(x.lo[a], p[a]);
                x.hi[a] = std::max(x.hi[a], p[a]);
            }
        }
    });
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    std::size_t m = 0;
    for (const box& x : boxes) {
        m += x.m;
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], x.lo[a]);
            hi[a] = std::max(hi[a], x.hi[a]);
        }
    }
    best = n;
    if (m < 2) return true;
    if (n >= (std::size_t{1} << 32)) return false;  // atom numbers are kept in 32 bits
    grid g;
    if (!plan_grid(lo, hi, m, g)) return false;

    // Counts, then the end of each cell, then (filled backwards) its start.
    std::vector<std::uint32_t> start(g.cells + 1, 0);
    over_parts(parts, [&](std::size_t k) {
        for (std::size_t i = atoms.from(k); i < atoms.to(k); ++i)
            if (finite(&posca[3 * i])) {
                std::uint32_t& c = start[g.cell(&posca[3 * i])];
                if (parts == 1) ++c;
                else std::atomic_ref<std::uint32_t>(c).fetch_add(1, std::memory_order_relaxed);
            }
    });
    std::uint64_t squares = 0;
    for (std::size_t c = 0; c < g.cells; ++c) squares += std::uint64_t{start[c]} * start[c];
    if (squares > 8 * std::uint64_t{m}) return false;
    std::uint32_t sum = 0;
    for (std::size_t c = 0; c < g.cells; ++c) start[c] = sum += start[c];
    start[g.cells] = sum;
    // Each atom as its number and its place in its cell on each axis, the
    // fraction u - floor(u) in 1024ths; filled completely, so left uninitialized.
    // The atoms go in blocks: their cells first, each fetched ahead, then their
    // places in entries, fetched ahead too, then the entries written (the
    // places are random when the atoms are listed in random order).
    const auto entries = std::make_unique_for_overwrite<entry_in_cell[]>(m);
    prepare_table(entries.get(), m * sizeof(entry_in_cell));
    over_parts(parts, [&](std::size_t k) {
        constexpr std::size_t block = 16;
        constexpr std::uint32_t not_finite = ~std::uint32_t{0};
        std::uint32_t where[block], places[block];
        const std::size_t first_atom = atoms.from(k);
        for (std::size_t last = atoms.to(k); last > first_atom;) {
            const std::size_t first = last - first_atom > block ? last - block : first_atom, count = last - first;
            for (std::size_t b = 0; b < count; ++b) {
                const double* p = &posca[3 * (last - 1 - b)];
                where[b] = not_finite;
                if (!finite(p)) continue;
                std::int64_t cc[3];
                double u[3];
                g.axes(p, cc, u);
                places[b] = 0;
                for (int x = 0; x < 3; ++x) {
                    const auto q = std::min<std::int64_t>(static_cast<std::int64_t>((u[x] - static_cast<double>(cc[x])) * 1024), 1023);
                    places[b] |= static_cast<std::uint32_t>(q) << (10 * x);
                }
                where[b] = static_cast<std::uint32_t>(g.number(cc));
                __builtin_prefetch(&start[where[b]]);
            }
            for (std::size_t b = 0; b < count; ++b) {
                if (where[b] == not_finite) continue;
                std::uint32_t& c = start[where[b]];
                where[b] = parts == 1 ? --c : std::atomic_ref<std::uint32_t>(c).fetch_sub(1, std::memory_order_relaxed) - 1;
                __builtin_prefetch(&entries[where[b]], 1);
            }
            for (std::size_t b = 0; b < count; ++b)
                if (where[b] != not_finite) entries[where[b]] = {static_cast<std::uint32_t>(last - 1 - b), places[b]};
            last = first;
        }
    });

    // Cell by cell, each atom against the rest of its cell and the atoms of
    // the neighbouring cells that its tolerance box may reach: on an axis where
    // its place is within reach of an edge, the cell past that edge. Two places
    // of atoms that overlap, counted from the lower cell's edge, differ by at
    // most reach_places (each is below its u by less than 1/1024); only pairs
    // that close are compared in full.
    const std::int64_t reach_places = static_cast<std::int64_t>(g.reach * 1024);
    const std::int64_t close_places = reach_places + 1;
    const ranges cells{g.cells, parts};
    over_parts(parts, [&](std::size_t part) {
        std::size_t found = n;
        auto against = [&](const entry_in_cell& a, std::uint32_t from, std::uint32_t to, const int d[3]) {
            for (std::uint32_t k = from; k < to; ++k) {
                const entry_in_cell& b = entries[k];
                bool close = true;
                for (int x = 0; x < 3; ++x) {
                    const std::int64_t gap = place(b, x) + 1024 * d[x] - place(a, x);
                    close = close && gap <= close_places && gap >= -close_places;
                }
                if (close && atoms_overlap(&posca[3 * std::size_t{a.number}], &posca[3 * std::size_t{b.number}]))
                    found = std::min<std::size_t>(found, std::min(a.number, b.number));
            }
        };
        const std::size_t first_cell = cells.from(part), end_cell = cells.to(part);
        std::int64_t cc[3] = {static_cast<std::int64_t>(first_cell) % g.n[0],
                              static_cast<std::int64_t>(first_cell) / g.n[0] % g.n[1],
                              static_cast<std::int64_t>(first_cell) / g.n[0] / g.n[1]};
        for (std::size_t c = first_cell; c < end_cell; ++c) {
            const std::uint32_t e = start[c + 1];
            for (std::uint32_t k = start[c]; k < e; ++k) {
                const entry_in_cell& a = entries[k];
                static constexpr int same[3] = {0, 0, 0};
                against(a, k + 1, e, same);
                int side[3];
                for (int x = 0; x < 3; ++x)
                    side[x] = place(a, x) <= reach_places ? -1 : place(a, x) >= 1023 - reach_places ? 1 : 0;
                if ((side[0] | side[1] | side[2]) == 0) continue;
                for (int corner = 1; corner < 8; ++corner) {
                    std::int64_t nc[3];
                    int d[3];
                    bool inside = true;
                    for (int x = 0; x < 3; ++x) {
                        const bool moved = (corner >> x & 1) != 0;
                        d[x] = moved ? side[x] : 0;
                        nc[x] = cc[x] + d[x];
                        inside = inside && !(moved && side[x] == 0) && nc[x] >= 0 && nc[x] < g.n[x];
                    }
                    if (!inside) continue;
                    const std::size_t other = g.number(nc);
                    against(a, start[other], start[other + 1], d);
                }
            }
            // The next cell's coordinates, x fastest.
            if (++cc[0] == g.n[0]) {
                cc[0] = 0;
                if (++cc[1] == g.n[1]) {
                    cc[1] = 0;
                    ++cc[2];
                }
            }
        }
        boxes[part].found = found;
    });
    best = n;
    for (const box& x : boxes) best = std::min(best, x.found);
    return true;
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
    std::size_t best = n;
    if (!grid_sweep(posca, n, best)) {
        packing pk;
        best = plan_packing(posca, n, pk) ? packed_sweep(posca, n, pk) : general_sweep(posca, n);
    }
    if (best == n) return false;
    i_out = best;
    j_out = smallest_partner(posca, n, best);
    return true;
}

}  // namespace mod_poscar

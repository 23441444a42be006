// The counted grid, the overlap test's common case: cells of width w >= 2.5 t
// over the atoms' bounding box, about one for every two atoms, numbered x
// fastest; the atoms are counted into cell order. The cell of x on an axis is
// the integer part of u = fl(fl(x - lo) * fl(1/w)), which is within a relative
// 2^-51 of (x - lo) / w < 2^32, so within 2^-19 of it: for two atoms whose
// computed difference is below t (the exact one then is too, t being a double)
// the two u differ by less than t / w + 2^-18 < 1/2, so their cells by at most
// one, and the one in the lower cell has its u within that reach of the cell's
// upper edge (the other within reach of its lower edge). Each atom is compared
// with the rest of its cell and with the cells past the edges it is within
// reach of, up to seven; every overlapping pair is met, and the first I of an
// all-pairs loop is the smallest atom of any pair found. The search reads only
// the atoms' places in their cells (in 1024ths, with the number in 8 bytes);
// coordinates are compared only for places that close. A crowded layout
// (squared cell counts summing to more than eight per atom, which bounds the
// comparisons badly) is left to the sorted sweep, as is a box beyond the
// double range.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "crystal/overlap.hpp"
#include "crystal/overlap_search.hpp"
#include "crystal/table_memory.hpp"

namespace mod_crystal {

namespace {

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

// The grid for m >= 2 finite atoms in the box; false when the box is beyond
// the double range or too many cells are needed.
bool plan_grid(const atom_box& box, grid& g) {
    double span[3];
    for (int a = 0; a < 3; ++a) {
        span[a] = box.hi[a] - box.lo[a];
        if (!(span[a] <= DBL_MAX)) return false;
        g.lo[a] = box.lo[a];
    }
    const double target = 0.5 * static_cast<double>(box.finite);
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

// An atom's cell number and its places in the cell, as the count pass finds
// them, so that the filling reads no coordinates; no_cell marks an atom that
// is not finite (plan_grid keeps cell numbers below it).
struct cell_and_places {
    std::uint32_t cell;
    std::uint32_t places;
};
constexpr std::uint32_t no_cell = 0xffffffff;

// The place of each axis in its cell, the fraction u - floor(u) in 1024ths.
std::uint32_t places_in_cell(const std::int64_t cc[3], const double u[3]) {
    std::uint32_t places = 0;
    for (int x = 0; x < 3; ++x) {
        const auto q = std::min<std::int64_t>(static_cast<std::int64_t>((u[x] - static_cast<double>(cc[x])) * 1024), 1023);
        places |= static_cast<std::uint32_t>(q) << (10 * x);
    }
    return places;
}

// start[c] = the number of atoms before cell c, for c = 0 .. cells, and each
// atom's cell and places in at[i]; false when the layout is crowded.
bool count_into_cells(const atom_places& atoms, std::size_t n, std::size_t m, const grid& g,
                      std::vector<std::uint32_t>& start, cell_and_places* at) {
    start.assign(g.cells + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        double p[3];
        atoms.at(i, p);
        if (!finite(p)) {
            at[i] = {no_cell, 0};
            continue;
        }
        std::int64_t cc[3];
        double u[3];
        g.axes(p, cc, u);
        const std::size_t c = g.number(cc);
        at[i] = {static_cast<std::uint32_t>(c), places_in_cell(cc, u)};
        ++start[c];
    }
    std::uint64_t squares = 0;
    for (std::size_t c = 0; c < g.cells; ++c) squares += std::uint64_t{start[c]} * start[c];
    if (squares > 8 * std::uint64_t{m}) return false;
    // The end of each cell; the filling then counts each back to its start.
    std::uint32_t sum = 0;
    for (std::size_t c = 0; c < g.cells; ++c) start[c] = sum += start[c];
    start[g.cells] = sum;
    return true;
}

// Each atom as its number and its places, from the last atom back, so that
// start[c] ends at the cell's first entry.
void fill_cells(const cell_and_places* at, std::size_t n, std::uint32_t* start, entry_in_cell* entries) {
    for (std::size_t i = n; i-- > 0;)
        if (at[i].cell != no_cell) entries[--start[at[i].cell]] = {static_cast<std::uint32_t>(i), at[i].places};
}

// The filled grid and the smallest atom of a pair found so far.
struct search {
    const atom_places& atoms;
    const grid& g;
    const std::uint32_t* start;
    const entry_in_cell* entries;
    std::int64_t reach_places;  // how near an edge (in 1024ths) a partner across it may be
    std::size_t found;

    // Atom a against entries [from, to) of a cell d[x] cells away on each axis.
    // Two places of atoms that overlap, counted from the lower cell's edge,
    // differ by at most reach_places (each is below its u by less than 1/1024);
    // only pairs that close are compared in full.
    void against(const entry_in_cell& a, std::uint32_t from, std::uint32_t to, const int d[3]) {
        const std::int64_t close_places = reach_places + 1;
        for (std::uint32_t k = from; k < to; ++k) {
            const entry_in_cell& b = entries[k];
            bool close = true;
            for (int x = 0; x < 3; ++x) {
                const std::int64_t gap = place(b, x) + 1024 * d[x] - place(a, x);
                close = close && gap <= close_places && gap >= -close_places;
            }
            // bench_overlap: the shuffled crystal 59 ms against 90 comparing every
            // pair of neighbouring cells in full, atoms at the tolerance 110 against 310.
            if (!close) continue;
            double pa[3], pb[3];
            atoms.at(a.number, pa);
            atoms.at(b.number, pb);
            if (atoms_overlap(pa, pb)) found = std::min<std::size_t>(found, std::min(a.number, b.number));
        }
    }

    // Atom a of cell cc against the cells past the edges its place is within
    // reach of: on each such axis one side, and their corners, up to seven.
    void across_edges(const entry_in_cell& a, const std::int64_t cc[3]) {
        int side[3];
        for (int x = 0; x < 3; ++x)
            side[x] = place(a, x) <= reach_places ? -1 : place(a, x) >= 1023 - reach_places ? 1 : 0;
        if ((side[0] | side[1] | side[2]) == 0) return;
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

    // Cell by cell, each atom against the rest of its cell and across the edges.
    void all_cells() {
        std::int64_t cc[3] = {0, 0, 0};
        for (std::size_t c = 0; c < g.cells; ++c) {
            const std::uint32_t e = start[c + 1];
            for (std::uint32_t k = start[c]; k < e; ++k) {
                static constexpr int same[3] = {0, 0, 0};
                against(entries[k], k + 1, e, same);
                across_edges(entries[k], cc);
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
    }
};

}  // namespace

bool grid_first_atom(const atom_places& atoms, std::size_t n, const atom_box& box, std::size_t& best) {
    if (n >= (std::size_t{1} << 32)) return false;  // atom numbers are kept in 32 bits
    grid g;
    if (!plan_grid(box, g)) return false;
    std::vector<std::uint32_t> start;
    // Each atom's cell and places kept from the count pass, so its place is
    // made twice (box, count) instead of three times: callgrind, the whole run
    // at 2x10^5 atoms, 364.5 -> 348.1 million instructions Cartesian with
    // selective dynamics, 274.2 -> 261.4 Direct; for 8 bytes an atom while the
    // test runs (10^6 atoms: peak 46.1 MiB against 38.4, Direct 43.2 against 35.7).
    const auto at = std::make_unique_for_overwrite<cell_and_places[]>(n);
    prepare_table(at.get(), n * sizeof(cell_and_places));
    if (!count_into_cells(atoms, n, box.finite, g, start, at.get())) return false;
    // Filled completely, so left uninitialized.
    const auto entries = std::make_unique_for_overwrite<entry_in_cell[]>(box.finite);
    prepare_table(entries.get(), box.finite * sizeof(entry_in_cell));
    fill_cells(at.get(), n, start.data(), entries.get());
    search s{atoms, g, start.data(), entries.get(), static_cast<std::int64_t>(g.reach * 1024), n};
    s.all_cells();
    best = s.found;
    return true;
}

}  // namespace mod_crystal

// The grid overlap test against a plain all-pairs loop: same verdict, same
// first pair, on random and adversarial placements.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "crystal/overlap.hpp"

using mod_crystal::first_overlap;

namespace {

constexpr double tol = 0.0010000000474974513;

struct verdict {
    bool found = false;
    std::size_t i = 0, j = 0;
    bool operator==(const verdict&) const = default;
};

std::ostream& operator<<(std::ostream& o, const verdict& v) {
    return v.found ? o << "(" << v.i << ", " << v.j << ")" : o << "none";
}

verdict all_pairs(const std::vector<double>& p) {
    const std::size_t n = p.size() / 3;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            bool close = true;
            for (int k = 0; k < 3; ++k) close = close && std::fabs(p[3 * i + k] - p[3 * j + k]) < tol;
            if (close) return {true, i, j};
        }
    return {};
}

verdict grid(const std::vector<double>& p) {
    verdict v;
    v.found = first_overlap(p, p.size() / 3, v.i, v.j);
    return v;
}

// Atoms made by a generator from an index and a random source.
using placement = std::function<void(std::mt19937_64&, std::size_t, double*)>;

void expect_same(const std::string& name, const placement& place, std::size_t n, int trials) {
    for (int t = 0; t < trials; ++t) {
        std::mt19937_64 gen(1000 * static_cast<unsigned>(t) + n);
        std::vector<double> p(3 * n);
        for (std::size_t i = 0; i < n; ++i) place(gen, i, &p[3 * i]);
        ASSERT_EQ(grid(p), all_pairs(p)) << name << " trial " << t;
    }
}

double uniform(std::mt19937_64& g, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(g); }
long pick(std::mt19937_64& g, long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(g); }

TEST(Overlap, AgreesWithAllPairsOnRandomClouds) {
    // From sparse (rarely an overlap) to dense (many); boxes straddling zero.
    for (double box : {0.3, 0.08, 0.03}) {
        expect_same("cloud " + std::to_string(box), [box](auto& g, std::size_t, double* a) {
            for (int k = 0; k < 3; ++k) a[k] = uniform(g, -box / 2, box);
        }, 1500, 20);
    }
}

TEST(Overlap, AgreesWithAllPairsOnPlanesLinesAndTolerantSpacing) {
    const double below = std::nextafter(tol, 0.0);
    struct shape {
        const char* name;
        placement place;
    } shapes[] = {
        {"one plane", [](auto& g, std::size_t, double* a) {
             a[0] = pick(g, 0, 40) * tol; a[1] = pick(g, 0, 40) * tol; a[2] = 1.25; }},
        {"one line", [](auto& g, std::size_t, double* a) {
             a[0] = pick(g, -500, 1500) * tol * 0.999; a[1] = -3.5; a[2] = 0.0; }},
        {"lattice at the tolerance", [](auto& g, std::size_t, double* a) {
             for (int k = 0; k < 3; ++k) a[k] = 7.0 + pick(g, 0, 12) * tol; }},
        {"lattice just below the tolerance", [below](auto& g, std::size_t, double* a) {
             for (int k = 0; k < 3; ++k) a[k] = pick(g, -6, 6) * below; }},
        {"steps of exactly the tolerance from a far origin", [](auto& g, std::size_t, double* a) {
             // x + k t rounds; the differences land just below, at or above t
             for (int k = 0; k < 3; ++k) a[k] = 12345.678 + static_cast<double>(pick(g, 0, 11)) * tol; }},
        {"duplicates", [](auto& g, std::size_t, double* a) {
             const long c = pick(g, 0, 2000);
             a[0] = c * 0.01; a[1] = 0.5; a[2] = -c * 0.003; }},
        {"cell edges", [](auto& g, std::size_t, double* a) {
             // multiples of t a few ulps either side: the boundaries of the grid
             for (int k = 0; k < 3; ++k) {
                 double x = static_cast<double>(pick(g, -3, 3) + 1000000000L * pick(g, 0, 2)) * tol;
                 for (long u = pick(g, -3, 3); u != 0; u += u > 0 ? -1 : 1) x = std::nextafter(x, u > 0 ? INFINITY : -INFINITY);
                 a[k] = x;
             } }},
        {"near zero and subnormal", [below](auto& g, std::size_t, double* a) {
             const double choices[] = {0.0, -0.0, DBL_MIN, -DBL_MIN, DBL_TRUE_MIN * 3, -DBL_TRUE_MIN * 3, tol, -tol,
                                       below, -below, 2 * tol, -2 * tol};
             for (int k = 0; k < 3; ++k) a[k] = choices[pick(g, 0, 11)]; }},
    };
    for (const auto& s : shapes) expect_same(s.name, s.place, 1200, 15);
}

TEST(Overlap, PairsJustInsideAndJustOutsideTheToleranceAnywhereInACell) {
    // Jittered sites of a sparse grid (no two close) with copies of some sites
    // moved by just under the tolerance on every axis, or by at least the
    // tolerance on one: wherever the cell edges fall, only the first kind
    // overlaps. From sites a few tolerances apart to tens of angstrom.
    constexpr std::size_t sites = 700;
    for (double spacing : {0.004, 0.05, 1.7, 40.0}) {
        std::vector<double> site(3 * sites);
        expect_same("copies at spacing " + std::to_string(spacing), [&](auto& g, std::size_t i, double* a) {
            if (i < sites) {
                const long point = static_cast<long>(i) * 7919 % (31 * 31 * 31);  // all different
                const long axis[3] = {point % 31, point / 31 % 31, point / 961};
                for (int k = 0; k < 3; ++k)
                    a[k] = (static_cast<double>(axis[k]) - 7.5) * spacing + uniform(g, -spacing / 5, spacing / 5);
                std::copy_n(a, 3, &site[3 * i]);
                return;
            }
            const double* s = &site[3 * static_cast<std::size_t>(pick(g, 0, sites - 1))];
            const int far_axis = pick(g, 0, 3) == 0 ? static_cast<int>(pick(g, 0, 2)) : -1;
            for (int k = 0; k < 3; ++k) {
                const bool close = k != far_axis;
                const double sign = pick(g, 0, 1) ? 1.0 : -1.0;
                const double spread = pick(g, 0, 1) ? 0.1 : 0.001;  // half of them hug the tolerance
                double x = s[k] + sign * uniform(g, close ? (1 - spread) * tol : tol, close ? tol : (1 + spread) * tol);
                while ((std::fabs(x - s[k]) < tol) != close) x = std::nextafter(x, close ? s[k] : sign * INFINITY);
                a[k] = x;
            }
        }, sites + 20, 60);
    }
}

TEST(Overlap, HugeAndNonFiniteCoordinates) {
    const double big = 0x1p43, edge = 0x1p44;
    const double choices[] = {
        big, std::nextafter(big, 0.0), std::nextafter(std::nextafter(big, 0.0), 0.0), std::nextafter(big, INFINITY),
        edge, std::nextafter(edge, 0.0), std::nextafter(edge, INFINITY), -edge, std::nextafter(-edge, 0.0),
        1e300, -1e300, DBL_MAX, -DBL_MAX, 9e15, 9e15 + 2, INFINITY, -INFINITY, NAN, 1.0, 1.0005,
    };
    constexpr std::size_t count = sizeof choices / sizeof choices[0];
    expect_same("huge", [&](auto& g, std::size_t, double* a) {
        for (int k = 0; k < 3; ++k) a[k] = choices[pick(g, 0, count - 1)];
    }, 400, 40);
    // A dense cloud for the grid with atoms not finite among the others: the
    // pairs found keep their atoms' numbers.
    expect_same("cloud with gaps", [](auto& g, std::size_t, double* a) {
        for (int k = 0; k < 3; ++k) a[k] = uniform(g, -0.015, 0.03);
        if (pick(g, 0, 5) == 0) a[pick(g, 0, 2)] = pick(g, 0, 1) == 0 ? NAN : -INFINITY;
    }, 1500, 20);
    // A NaN or infinite coordinate never overlaps, not even its own copy.
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        std::vector<double> p{bad, 0, 0, bad, 0, 0, 0, 0, bad, 0, 0, bad};
        EXPECT_EQ(grid(p), verdict{}) << bad;
    }
    // Two atoms one spacing apart just below 2^43 (2^-10 < t) overlap.
    std::vector<double> p{big, 1, 1, std::nextafter(big, 0.0), 1, 1};
    EXPECT_EQ(grid(p), (verdict{true, 0, 1}));
}

TEST(Overlap, FirstPairIsTheSmallestAtomWithAPartnerThenItsSmallestPartner) {
    // 4 overlaps 9 and 6; 2 overlaps only 8; so (2, 8) comes first, not (4, 6).
    std::vector<double> p(3 * 10);
    for (std::size_t i = 0; i < 10; ++i) p[3 * i] = static_cast<double>(i);
    p[3 * 9] = p[3 * 4];
    p[3 * 6] = p[3 * 4] + 0.0009;
    p[3 * 8] = p[3 * 2] - 0.0009;
    EXPECT_EQ(grid(p), (verdict{true, 2, 8}));
    EXPECT_EQ(all_pairs(p), (verdict{true, 2, 8}));
    std::vector<double> one{0, 0, 0};
    EXPECT_EQ(grid(one), verdict{});
    EXPECT_EQ(grid({}), verdict{});
}

TEST(Overlap, MillionAtomsWithOneCopyAtTheEnd) {
    // A cubic grid at twice the tolerance (no pair close) and a copy of atom
    // 777 as the last atom; and then all atoms on one spot.
    const std::size_t side = 100, n = side * side * side + 1;
    std::vector<double> p(3 * n);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        p[3 * i] = static_cast<double>(i % side) * 2 * tol;
        p[3 * i + 1] = static_cast<double>(i / side % side) * 2 * tol;
        p[3 * i + 2] = static_cast<double>(i / side / side) * 2 * tol;
    }
    verdict none = grid(std::vector<double>(p.begin(), p.end() - 3));
    EXPECT_EQ(none, verdict{});
    for (int k = 0; k < 3; ++k) p[3 * (n - 1) + k] = p[3 * 777 + k];
    EXPECT_EQ(grid(p), (verdict{true, 777, n - 1}));
    std::fill(p.begin(), p.end(), 0.25);
    EXPECT_EQ(grid(p), (verdict{true, 0, 1}));
}

// Large tables: a jittered grid with pairs planted at random places in a
// random numbering, copies and pairs just inside the tolerance (which overlap)
// and just outside it (which do not), against the verdict known from the
// planting.
TEST(Overlap, PlantedPairsInLargeShuffledTables) {
    const std::size_t side = 60, n = side * side * side;  // 216000 atoms
    for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE(trial);
        std::mt19937_64 gen(77 + trial);
        std::vector<double> p(3 * n);
        std::vector<std::size_t> order(n);
        for (std::size_t i = 0; i < n; ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), gen);
        for (std::size_t c = 0; c < n; ++c) {  // cell c of the grid, at spacing 4 tol, jittered by under tol
            const std::size_t i = order[c];
            const std::size_t at[3] = {c % side, c / side % side, c / side / side};
            for (int k = 0; k < 3; ++k) p[3 * i + k] = 10.0 + static_cast<double>(at[k]) * 4 * tol + uniform(gen, -tol, tol) / 2;
        }
        // Sources and targets all distinct: each target is moved next to its
        // source, so the only close pairs are the planted ones that hit.
        verdict want;
        std::vector<std::size_t> picked(n);
        for (std::size_t i = 0; i < n; ++i) picked[i] = i;
        std::shuffle(picked.begin(), picked.end(), gen);
        const int pairs = trial == 0 ? 0 : 40;
        for (int k = 0; k < pairs; ++k) {
            const std::size_t a = picked[2 * k], b = picked[2 * k + 1];
            const int kind = static_cast<int>(pick(gen, 0, 2));  // 0 copy, 1 just inside, 2 just outside
            for (int x = 0; x < 3; ++x) p[3 * b + x] = p[3 * a + x];
            if (kind != 0) {
                const int axis = static_cast<int>(pick(gen, 0, 2));
                double& v = p[3 * b + axis];
                v = p[3 * a + axis] + tol;
                while (v - p[3 * a + axis] < tol) v = std::nextafter(v, INFINITY);
                while (v - p[3 * a + axis] >= tol) v = std::nextafter(v, -INFINITY);
                if (kind == 2) v = std::nextafter(v, INFINITY);  // the first value at the tolerance
            }
            if (kind == 2) continue;
            const verdict v{true, std::min(a, b), std::max(a, b)};
            if (!want.found || v.i < want.i || (v.i == want.i && v.j < want.j)) want = v;
        }
        EXPECT_EQ(grid(p), want);
    }
}

}  // namespace

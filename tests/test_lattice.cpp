// The lattice and coordinate routines, the numeric-field count with its carried
// flag, and the correctly rounded cube root.
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>

#include "crystal/cube_root.hpp"
#include "crystal/lattice.hpp"
#include "crystal/crystal.hpp"
#include "mod_poscar/num_elements.hpp"

using namespace mod_crystal;
using mod_poscar::num_elements;

namespace {

// Stores one vector after another, so element 3 is the x component of a2. With the one-based
// idx(component, vector) used below, that element is idx(1, 2).
matrix3 cell(vec3 a1, vec3 a2, vec3 a3) { return {a1[0], a1[1], a1[2], a2[0], a2[1], a2[2], a3[0], a3[1], a3[2]}; }

// The cell a1 = (4, 0, 0), a2 = (1, 3, 0), a3 = (0, 1, 5): D = 60.
const matrix3 worked = cell({4, 0, 0}, {1, 3, 0}, {0, 1, 5});
// The first two vectors of the worked cell exchanged, which turns the determinant from 60 to -60.
const matrix3 worked_left = cell({1, 3, 0}, {4, 0, 0}, {0, 1, 5});

// The volume starts at -1, a value no volume can have, so a result that was never written shows
// up. The tests unpack the members by position, so their order matters.
struct recip_result {
    double volume = -1;
    matrix3 b{};
    vec3 anorm{}, bnorm{};
};

recip_result recip_of(const matrix3& a) {
    recip_result r;
    recip(r.volume, a, r.b, r.anorm, r.bnorm);
    return r;
}

// Compares without tolerance; a zero of either sign passes, since -0.0 equals 0.0.
void expect_matrix(const matrix3& got, const matrix3& want) {
    for (int e = 0; e < 9; ++e) EXPECT_EQ(got[e], want[e]) << "element " << e;
}

TEST(Recip, WorkedCellGivesVolumeReciprocalBasisAndLengths) {
    const auto [v, b, an, bn] = recip_of(worked);
    EXPECT_EQ(v, 60.0);
    // These are the cofactors (15, -5, 1), (0, 20, -4), (0, 0, 12) over 60. Exact comparison holds
    // because 15 / 60 and 1 / 4 round to the same double.
    expect_matrix(b, cell({1.0 / 4, -1.0 / 12, 1.0 / 60}, {0, 1.0 / 3, -1.0 / 15}, {0, 0, 1.0 / 5}));
    EXPECT_EQ(an[0], 4.0);
    EXPECT_EQ(an[1], std::sqrt(10.0));
    EXPECT_EQ(an[2], std::sqrt(26.0));
    // |b1| is sqrt(15² + 5² + 1²) / 60. The squares of rounded quotients are summed here, so the
    // last bit may differ and a small tolerance is allowed.
    EXPECT_NEAR(bn[0], std::sqrt(251.0) / 60, 1e-16);
    EXPECT_NEAR(bn[1], std::sqrt(416.0) / 60, 1e-16);
    EXPECT_EQ(bn[2], 0.2);
}

// The cofactors are divided by the positive volume, not by the signed determinant, so each b·a of
// a left-handed cell is -1 instead of 1.
TEST(Recip, LeftHandedCellKeepsPositiveVolumeAndNegatesTheBasis) {
    const auto [v, b, an, bn] = recip_of(worked_left);
    EXPECT_EQ(v, 60.0);
    expect_matrix(b, cell({0, -1.0 / 3, 1.0 / 15}, {-1.0 / 4, 1.0 / 12, -1.0 / 60}, {0, 0, -1.0 / 5}));
    const double b1a1 = (b[idx(1, 1)] * 1 + b[idx(2, 1)] * 3) + b[idx(3, 1)] * 0;
    EXPECT_EQ(b1a1, -1.0);
}

// Two equal vectors give no error from recip itself: the zero volume is the sign of it, and the
// basis must not be used then.
TEST(Recip, SingularCellGivesZeroVolumeAndNonFiniteBasis) {
    const recip_result r = recip_of(cell({1, 0, 0}, {1, 0, 0}, {0, 0, 1}));
    EXPECT_EQ(r.volume, 0.0);
    EXPECT_TRUE(std::isnan(r.b[idx(1, 1)]));  // 0 / 0
}

// lattic puts the cross products in bcell: a2 x a3 = (1, 3, 0) x (0, 1, 5) = (15, -5, 1), and a1
// times that is 4 * 15 = 60. The sign of d tells the handedness.
TEST(Lattic, LeavesUndividedCofactorsAndSignedDeterminant) {
    struct row {
        matrix3 a;
        matrix3 cof;
        double d;
    } rows[] = {
        {worked, cell({15, -5, 1}, {0, 20, -4}, {0, 0, 12}), 60},
        {worked_left, cell({0, -20, 4}, {-15, 5, -1}, {0, 0, -12}), -60},
    };
    for (const auto& r : rows) {
        crystal c;
        c.acell = r.a;
        double d = 0;
        lattic(c, d);
        EXPECT_EQ(d, r.d);
        expect_matrix(c.bcell, r.cof);
    }
}

TEST(Expro, CrossProductAlsoWhenTheOutputIsAnInput) {
    vec3 c{};
    expro(c, {4, 0, 0}, {1, 3, 0});
    EXPECT_EQ(c, (vec3{0, 0, 12}));
    vec3 u{0, 1, 5};
    // The third component needs the old u[1]: 0 * 0 - 1 * 4 = -4. Had the new u[1] = 20 been
    // stored first, it would come out as -80.
    expro(u, u, {4, 0, 0});  // output is the first input
    EXPECT_EQ(u, (vec3{0, 20, -4}));
}

// Half of each vector sums to (2.5, 2, 2.5), and the reciprocal basis takes it back: 2.5 / 4 - 2 /
// 12 + 2.5 / 60 = 0.5.
TEST(Dire2carKardir, RoundTripOnWorkedCell) {
    vec3 d{0.5, 0.5, 0.5}, c{};
    dire2car(d, c, worked);
    EXPECT_EQ(c, (vec3{2.5, 2.0, 2.5}));
    const matrix3 b = recip_of(worked).b;
    std::vector<double> list{c[0], c[1], c[2], 9, 9, 9};
    // The count is in vectors, not numbers, and the list is converted in place; the nines show
    // that nothing past the count is touched. Zero and negative counts change nothing.
    kardir(1, list, b);  // only the first vector
    EXPECT_EQ(list, (std::vector<double>{0.5, 0.5, 0.5, 9, 9, 9}));
    kardir(0, list, b);
    kardir(-3, list, b);
    EXPECT_EQ(list, (std::vector<double>{0.5, 0.5, 0.5, 9, 9, 9}));
    dire2car(d, d, worked);  // in place
    EXPECT_EQ(d, (vec3{2.5, 2.0, 2.5}));
}

TEST(DualBasis, EqualsRecipForRightHandedAndItsNegationForLeftHanded) {
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> u(-10, 10);
    for (int n = 0; n < 2000; ++n) {
        matrix3 a;
        for (double& e : a) e = u(gen);
        const matrix3 r = recip_of(a).b;
        matrix3 inv{};
        dual_basis(a, inv);
        double d;
        crystal c;
        c.acell = a;
        lattic(c, d);
        // Exact equality is fair: dividing by d or by its absolute value differs only in sign, and
        // negation does not round.
        for (int e = 0; e < 9; ++e) ASSERT_EQ(inv[e], d > 0 ? r[e] : -r[e]) << n;
    }
}

// ---------------------------------------------------------------------------

std::string padded(std::string s, std::size_t n = 255) {
    // The blanks after the text end its last field inside the scan, so it is counted there and not
    // carried over.
    s.resize(n, ' ');
    return s;
}

// A letter, blank, tab, comma or semicolon ends a field, while a point does not: "1.0e-3" gives 2,
// split at the e, and "1..2" gives 1.
TEST(NumElements, CountsFieldsEndingInsideTheScan) {
    struct row {
        const char* text;
        std::int32_t count;
    } rows[] = {
        {"  4  8", 2}, {"Si O", 0}, {"-2", 1}, {"1.0e-3", 2}, {"Fe2O3", 2}, {"1..2", 1}, {".", 1},
        {"1\t2,3;4", 4}, {"", 0},
    };
    std::int32_t LAST_INT;
    for (const auto& r : rows) {
        // Reset for each row, since a flag left set would add a field to the next count.
        LAST_INT = flag_false;
        std::int32_t n = -1;
        std::string t = padded(r.text);
        num_elements(t, 255, n, LAST_INT);
        EXPECT_EQ(n, r.count) << '"' << r.text << '"';
        EXPECT_EQ(LAST_INT, flag_false) << r.text;
    }
}

TEST(NumElements, FieldReachingTheScanEndIsCarriedToTheNextCall) {
    std::int32_t n = -1;
    std::int32_t LAST_INT = flag_false;
    // The scan stops right after the 5, so only 12 is counted and the flag records the open field.
    num_elements("12 5", 4, n, LAST_INT);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(LAST_INT, flag_true);
    std::string blank7 = padded("  7");
    num_elements(blank7, 255, n, LAST_INT);
    EXPECT_EQ(n, 2);  // the carried 5, counted at the first blank, and 7

    LAST_INT = flag_false;
    num_elements("12 5", 4, n, LAST_INT);
    std::string seven = padded("7");
    num_elements(seven, 255, n, LAST_INT);
    EXPECT_EQ(n, 1);  // 5 and 7 form one field

    LAST_INT = flag_true;
    // An empty or negative scan sees no character that could end the carried field, so the count
    // is 0 and the flag stays set.
    num_elements("", 0, n, LAST_INT);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(LAST_INT, flag_true);
    num_elements("x", -1, n, LAST_INT);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(LAST_INT, flag_true);
    LAST_INT = flag_false;
}

TEST(NumElements, ScansEveryCharacterOfALongLine) {
    std::string line;
    for (int s = 0; s < 208; ++s) line += "   1";
    // Without this blank the last 1 would touch the scan end and be carried, giving 207. The line
    // is 833 characters, well past the 255 used elsewhere.
    line += ' ';
    std::int32_t n = 0;
    std::int32_t LAST_INT = flag_false;
    num_elements(line, static_cast<std::ptrdiff_t>(line.size()), n, LAST_INT);
    EXPECT_EQ(n, 208);
}

// ---------------------------------------------------------------------------

TEST(CubeRoot, NearestDoubleOnTheIssueFigures) {
    struct row {
        double x, root;
    } rows[] = {
        {3.375, 1.5},
        {0.375, 0.7211247851537042},
        {27.0 / 8.0, 1.5},
        {27, 3},
        {8, 2},
        {1, 1},
        {-27, -3},
        {0.0, 0.0},
        {1e300, 1e100},
    };
    for (const auto& r : rows) EXPECT_EQ(cube_root(r.x), r.root) << r.x;
    // Checked by its sign bit, because -0.0 == 0.0 would let a lost sign pass.
    EXPECT_TRUE(std::signbit(cube_root(-0.0)));
    EXPECT_EQ(cube_root(INFINITY), INFINITY);
    EXPECT_EQ(cube_root(-INFINITY), -INFINITY);
    EXPECT_TRUE(std::isnan(cube_root(NAN)));
}

TEST(CubeRoot, ExactCubesGiveTheirRootExactly) {
    // k^3 with k < 2^17 is exact in a double; so is any power-of-two scaling.
    std::mt19937_64 gen(11);
    std::uniform_int_distribution<std::int64_t> kd(1, (1 << 17) - 1);
    std::uniform_int_distribution<int> ed(-300, 300);
    for (int n = 0; n < 20000; ++n) {
        const double k = static_cast<double>(kd(gen));
        const int e = ed(gen);
        // The exponent is a multiple of three so that the root's scaling is a whole power of two.
        // With k³ below 2^51 and 3e within ±900, x stays in the normal range and ldexp does not
        // round.
        const double root = std::ldexp(k, e), x = std::ldexp(k * k * k, 3 * e);
        ASSERT_EQ(cube_root(x), root) << x;
        ASSERT_EQ(cube_root(-x), -root) << x;
    }
}

// Independent check by long double: the result's cube and its neighbours'
// cubes bracket x (cases too close to decide in 64 bits are skipped).
TEST(CubeRoot, ResultIsNearerThanEitherNeighbour) {
    std::mt19937_64 gen(5);
    std::uniform_real_distribution<double> mant(1, 2);
    std::uniform_int_distribution<int> ed(-900, 900);
    for (int n = 0; n < 50000; ++n) {
        const double x = std::ldexp(mant(gen), ed(gen));
        const double r = cube_root(x);
        // lo and hi lie halfway to the neighbouring doubles. r is the nearest double to the root
        // exactly when x falls between their cubes, and since x is positive here, the neighbour
        // towards zero is the lower one.
        const long double lo = (static_cast<long double>(std::nextafter(r, 0.0)) + r) / 2;
        const long double hi = (static_cast<long double>(std::nextafter(r, INFINITY)) + r) / 2;
        const long double lx = x;
        const long double lo3 = lo * lo * lo, hi3 = hi * hi * hi;
        // Cubing in 64-bit precision errs by roughly 2^-63 of the value, so a gap wider than 2^-60
        // of x decides the comparison reliably.
        const long double margin = lx * 0x1p-60L;
        if (std::fabs(lo3 - lx) < margin || std::fabs(hi3 - lx) < margin) continue;
        ASSERT_LT(lo3, lx) << std::hexfloat << x;
        ASSERT_GT(hi3, lx) << std::hexfloat << x;
    }
}

}  // namespace

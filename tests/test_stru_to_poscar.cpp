// STRU to POSCAR in-process: the scale of a lattice constant, the MAGMOM line,
// what a POSCAR does not carry, and the POSCAR of hand-written STRU files in
// every coordinate mode, written whole.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "mod_poscar/poscar_writer.hpp"
#include "mod_stru/angstrom_scale.hpp"
#include "mod_stru/bohr.hpp"
#include "mod_stru/magmom_line.hpp"
#include "mod_stru/stru_reader.hpp"
#include "textio/connections.hpp"
#include "textio/shortest_decimal.hpp"
#include "textio/source.hpp"
#include "velkorin/conversion/stru_to_poscar.hpp"

namespace {

using mod_stru::angstrom_scale;
using mod_stru::bohr;

mod_stru::stru_file read(const std::string& text) { return mod_stru::read_stru(textio::memory_source(text, "STRU")); }

double value_of(const std::string& text) {
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_EQ(r.ptr, text.data() + text.size()) << text;
    return v;
}

std::string shortest(double v) {
    std::string s;
    textio::append_shortest(s, v);
    return s;
}

int significant_digits(const std::string& text) {
    int n = 0;
    bool leading = true;
    for (char c : text) {
        if (c == 'e') break;
        if (c < '0' || c > '9' || (leading && c == '0')) continue;
        leading = false;
        ++n;
    }
    return n;
}

TEST(AngstromScale, ShortestDecimalThatDividesBack) {
    struct {
        double constant;
        const char* scale;
    } cases[] = {
        {3.7794519771578465, "2"},       // 2 angstrom as velkorin writes it
        {1.8897259885789233, "1"},
        {2.0, "1.058354498"},           // 2 bohr: the product is exact
        {4.7318738754016243, "2.504"},  // from a POSCAR scale of 2.504
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(angstrom_scale(c.constant), c.scale);
        EXPECT_EQ(value_of(c.scale) / bohr, c.constant);
    }
}

// Some constants are no double divided by bohr (near 2, quotients are 1.9
// units in the last place apart): then the 17 digits of the product.
TEST(AngstromScale, SeventeenDigitsWhenNoDecimalDividesBack) {
    int found = 0;
    for (double c = 1.95; found < 3 && c < 1.96; c = std::nextafter(c, 2.0)) {
        const double product = c * bohr;
        bool reached = false;
        double x = product;
        for (int k = 0; k < 8; ++k) x = std::nextafter(x, 0.0);
        for (int k = 0; k < 16; ++k, x = std::nextafter(x, 2.0)) reached = reached || x / bohr == c;
        if (reached) continue;
        ++found;
        SCOPED_TRACE(shortest(c));
        const std::string s = angstrom_scale(c);
        EXPECT_LE(significant_digits(s), 17) << s;
        EXPECT_EQ(value_of(s), product) << s;
    }
    EXPECT_EQ(found, 3);
    // 1.95 is one: 1.95 * bohr is 1.03189563555 to 17 digits, zeros dropped.
    EXPECT_EQ(angstrom_scale(1.95), "1.03189563555");
}

// Random constants over many magnitudes: the scale divides back when any
// double does, and no decimal of one digit less near it does.
TEST(AngstromScale, RoundTripOnRandomConstants) {
    std::mt19937_64 rng(21);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-6, 6);
    int fallbacks = 0;
    for (int i = 0; i < 20000; ++i) {
        const double c = mantissa(rng) * std::pow(10.0, exponent(rng));
        const std::string s = angstrom_scale(c);
        const double x = value_of(s);
        if (x / bohr != c) {
            ++fallbacks;
            ASSERT_EQ(x, c * bohr) << shortest(c);
            continue;
        }
        const int digits = significant_digits(s);
        if (digits < 2) continue;
        // x to one digit less, M * 10^E with M of digits - 1 digits, and the decimals beside it.
        char text[40];
        const char* end = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, digits - 2).ptr;
        const std::string sci(text, static_cast<std::size_t>(end - text));
        std::string mantissa_digits;
        for (char ch : sci.substr(0, sci.find('e')))
            if (ch != '.') mantissa_digits += ch;
        const long long m = std::stoll(mantissa_digits);
        const int e = std::stoi(sci.substr(sci.find('e') + 1)) - (digits - 2);
        for (long long k = m - 1; k <= m + 1; ++k) {
            const std::string decimal = std::to_string(k) + "e" + std::to_string(e);
            ASSERT_NE(value_of(decimal) / bohr, c) << s << " against " << decimal;
        }
    }
    EXPECT_GT(fallbacks, 0);
    EXPECT_LT(fallbacks, 20000 / 4);
}

// A STRU of three Fe and two O atoms, the extras given on its atom lines.
std::string iron_oxide(const std::string& fe_magnetism, const std::string (&fe_tails)[3], const std::string& o_tail) {
    return "ATOMIC_SPECIES\nFe 55.845 Fe.upf\nO 16 O.upf\nLATTICE_CONSTANT\n3.7794519771578465\n"
           "LATTICE_VECTORS\n1 0 0\n0 1 0\n0 0 1\nATOMIC_POSITIONS\nDirect\nFe\n" +
           fe_magnetism + "\n3\n0 0 0 " + fe_tails[0] + "\n0.5 0 0 " + fe_tails[1] + "\n0 0.5 0 " + fe_tails[2] +
           "\nO\n0\n2\n0 0 0.5 " + o_tail + "\n0.5 0.5 0.5\n";
}

TEST(MagmomLine, EachAtomsMomentInRuns) {
    struct {
        const char* what;
        std::string magnetism, fe[3], o;
        bool moments;
        std::string line;
    } cases[] = {
        {"no moments", "0", {"", "", ""}, "", false, "MAGMOM = 5*0\n"},
        {"the species' magnetism, an atom's own mag", "2", {"", "mag 1.5", ""}, "", true, "MAGMOM = 2 1.5 2 2*0\n"},
        {"runs over the blocks, 0 given counts as given", "0", {"m 1 1 1", "", ""}, "mag 0", true, "MAGMOM = 5*0\n"},
        {"0 and -0 are two values", "0", {"magmom -0", "", ""}, "", true, "MAGMOM = -0 4*0\n"},
        {"three numbers of one atom: every atom three, a collinear m as 0 0 m", "2", {"mag 1 2 3", "", "mag -1"}, "",
         true, "MAGMOM = 1 2 3 2*0 2 2*0 -1 6*0\n"},
        {"angles: exact sines and cosines at quarter turns, the species' m when no mag, 0 times -1 is -0", "2",
         {"mag 3 angle1 90", "angle1 90 angle2 90", "mag 1 angle1 180 angle2 450"}, "angle2 -90", true,
         "MAGMOM = 3 3*0 2 3*0 -1 0 -0 4*0\n"},
        {"a negative quarter turn", "-2", {"angle1 -90", "", ""}, "", true, "MAGMOM = 2 0 -0 2*0 -2 2*0 -2 6*0\n"},
        {"a moment between the axes", "0", {"mag 2 angle1 30 angle2 60", "", ""}, "", true,
         "MAGMOM = " + shortest((2 * std::sin(30 * (std::numbers::pi / 180))) * std::cos(60 * (std::numbers::pi / 180))) + " " +
             shortest((2 * std::sin(30 * (std::numbers::pi / 180))) * std::sin(60 * (std::numbers::pi / 180))) + " " +
             shortest(2 * std::cos(30 * (std::numbers::pi / 180))) + " 12*0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const mod_stru::stru_file f = read(iron_oxide(c.magnetism, c.fe, c.o));
        EXPECT_EQ(mod_stru::has_moments(f), c.moments);
        EXPECT_EQ(mod_stru::magmom_line(f), c.line);
    }
}

TEST(StruToPoscar, WhatThePoscarDoesNotCarry) {
    struct {
        std::string o;
        std::uint8_t dropped;
    } cases[] = {
        {"", 0},
        {"v 0.1 0 0", velkorin::dropped_velocities},
        {"vel 0.1 0 0 lambda 1 sc 1 2 3", velkorin::dropped_velocities | velkorin::dropped_lambda | velkorin::dropped_sc},
        {"mag 1 velocity 0 0 0", velkorin::dropped_velocities | velkorin::dropped_moments},
        {"angle1 10", velkorin::dropped_moments},
    };
    const std::string none[3] = {"", "", ""};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.o);
        const mod_stru::stru_file f = read(iron_oxide("0", none, c.o));
        EXPECT_EQ(velkorin::dropped_of(f, false), c.dropped);
        EXPECT_EQ(velkorin::dropped_of(f, true), c.dropped & ~velkorin::dropped_moments);
    }
    // The species' magnetism alone is a moment too.
    EXPECT_EQ(velkorin::dropped_of(read(iron_oxide("0.5", none, "")), false), velkorin::dropped_moments);
}

std::string poscar_text_of(mod_stru::stru_file& f) {
    const velkorin::stru_poscar p = velkorin::poscar_of(f);
    std::string out;
    textio::connect_memory_output(49, out);
    mod_poscar::write_poscar(49, p.text);
    textio::close_unit(49);
    return out;
}

// Species O, Si, H listed; blocks Si then O, H without a block; cell
// diag(1, 2, 4) with the second vector leaning by 0.5 along x.
std::string stru_in(const std::string& constant, const std::string& mode, const std::string& si, const std::string& o1,
                    const std::string& o2) {
    return "ATOMIC_SPECIES\nO 16 O.upf\nSi 28.085 Si.upf\nH 1 H.upf\n\nLATTICE_CONSTANT\n" + constant +
           " // bohr\n\nLATTICE_VECTORS\n1 0 0\n0.5 2 0\n0 0 4\n\nATOMIC_POSITIONS\n" + mode + "\nSi\n0\n1\n" + si +
           "\nO\n0\n2\n" + o1 + "\n" + o2 + "\n";
}

std::string field(const std::string& number) { return std::string(22 - number.size(), ' ') + number; }

std::string poscar_in(const std::string& scale, const std::string& mode, const std::vector<std::string>& atoms) {
    std::string p = "Si1 O2\n  " + scale + "\n" + field("1") + field("0") + field("0") + "\n" + field("0.5") +
                    field("2") + field("0") + "\n" + field("0") + field("0") + field("4") + "\n   Si    O\n    1    2\n" +
                    mode + "\n";
    for (const std::string& a : atoms) p += a + "\n";
    return p;
}

std::string atom(const char* x, const char* y, const char* z) { return field(x) + field(y) + field(z); }

TEST(StruToPoscar, EveryCoordinateMode) {
    const std::string two = "3.7794519771578465";  // 2 angstrom
    struct {
        const char* mode;
        std::string constant, scale, si, o1, o2;
        std::string poscar_mode;
        std::vector<std::string> atoms;
    } cases[] = {
        {"Direct", two, "2", "0.25 0.5 0.75 1 1 1", "0 0 0", "-0.5 1e-5 0.125", "Direct",
         {atom("0.25", "0.5", "0.75"), atom("0", "0", "0"), atom("-0.5", "1e-05", "0.125")}},
        {"Cartesian", two, "2", "0.25 0.5 0.75 m 1 0 1", "0 0 0 1 1 1", "3 2 1 0 0 0",
         "Selective dynamics\nCartesian",
         {atom("0.25", "0.5", "0.75") + "  T  F  T", atom("0", "0", "0") + "  T  T  T",
          atom("3", "2", "1") + "  F  F  F"}},
        // Bohr over the lattice constant of 2 bohr.
        {"Cartesian_au", "2", "1.058354498", "1 3 -4", "0 0 0", "0.5 2 8", "Cartesian",
         {atom("0.5", "1.5", "-2"), atom("0", "0", "0"), atom("0.25", "1", "4")}},
        // Angstrom over the scale of 2 angstrom.
        {"Cartesian_angstrom", two, "2", "1 3 -4", "0 0 0", "0.5 2 8", "Cartesian",
         {atom("0.5", "1.5", "-2"), atom("0", "0", "0"), atom("0.25", "1", "4")}},
        // Centres (scale 2): xy (1.5, 2, 0), xz (1, 0, 4), yz (0.5, 2, 4), xyz (1.5, 2, 4) angstrom.
        {"Cartesian_angstrom_center_xy", two, "2", "0 0 0", "-1.5 -2 0", "1 1 1", "Cartesian",
         {atom("0.75", "1", "0"), atom("0", "0", "0"), atom("1.25", "1.5", "0.5")}},
        {"Cartesian_angstrom_center_xz", two, "2", "0 0 0", "-1 0 -4", "1 1 1", "Cartesian",
         {atom("0.5", "0", "2"), atom("0", "0", "0"), atom("1", "0.5", "2.5")}},
        {"Cartesian_angstrom_center_yz", two, "2", "0 0 0", "-0.5 -2 -4", "1 1 1", "Cartesian",
         {atom("0.25", "1", "2"), atom("0", "0", "0"), atom("0.75", "1.5", "2.5")}},
        {"Cartesian_angstrom_center_xyz", two, "2", "0 0 0", "-1.5 -2 -4", "1 1 1 0 1 1", "Selective dynamics\nCartesian",
         {atom("0.75", "1", "2") + "  T  T  T", atom("0", "0", "0") + "  T  T  T",
          atom("1.25", "1.5", "2.5") + "  F  T  T"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        mod_stru::stru_file f = read(stru_in(c.constant, c.mode, c.si, c.o1, c.o2));
        EXPECT_EQ(poscar_text_of(f), poscar_in(c.scale, c.poscar_mode, c.atoms));
    }
}

// One operation per step in the order given: 0.1 + 0.2 is not 0.3, and a
// position is the sum divided by the scale, not a sum of quotients.
TEST(StruToPoscar, CentredPositionsAddTheCentreFirst) {
    mod_stru::stru_file f = read(stru_in("3.7794519771578465", "Cartesian_angstrom_center_xyz", "0.1 0 0", "0 0 0",
                                         "1 1 1"));
    const velkorin::stru_poscar p = velkorin::poscar_of(f);
    const double centre_x = ((1.0 * 2) * 0.5 + (0.5 * 2) * 0.5) + (0.0 * 2) * 0.5;
    EXPECT_EQ(p.text.positions[0], (0.1 + centre_x) / 2);
    EXPECT_EQ(shortest(p.text.positions[0]), "0.8");
    // positions rewritten in place: the file's own table is the POSCAR's.
    EXPECT_EQ(p.text.positions.data(), f.positions.data());
}

}  // namespace

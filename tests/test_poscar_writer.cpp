// The POSCAR writer in-process, through a unit in memory: whole files byte for
// byte (fields, long numbers and words, flags, modes), and many atoms across
// the output buffer against a record-by-record rendering.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mod_poscar/poscar_writer.hpp"
#include "textio/connections.hpp"
#include "textio/shortest_decimal.hpp"

namespace {

using mod_poscar::poscar_text;

// Each test fills a structure, turns it into a poscar_text with text() and has written() render it
// through one unit number into a string. The first test compares that string with literal text,
// covering the layout rules on small inputs. The second builds its expected text in the same loop
// that fills the input, taking the digits from append_shortest but doing the padding and flags
// itself. The unit is connected and closed within each call of written(), so one rendering leaves
// nothing connected for the next.
constexpr int unit = 48;

std::string written(const poscar_text& p) {
    std::string out;
    // The unit writes into a local string, so it has to be closed before the function returns, or
    // the connection would outlive its target.
    textio::connect_memory_output(unit, out);
    mod_poscar::write_poscar(unit, p);
    textio::close_unit(unit);
    return out;
}

struct structure {
    std::vector<std::string> labels;
    std::vector<std::int32_t> counts;
    std::string scale;
    std::array<std::array<double, 3>, 3> vectors;
    bool cartesian, selective;
    // Three values per atom, in the order of the species counts; moves runs parallel to it with
    // one byte per coordinate.
    std::vector<double> positions;
    std::vector<std::uint8_t> moves;

    // The braces fill poscar_text by position, so this order has to follow the order of its
    // members.
    poscar_text text() const { return {labels, counts, scale, vectors, cartesian, selective, positions, moves}; }
};

constexpr std::array<std::array<double, 3>, 3> unit_cell = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// Labels and counts are right-aligned in 5 columns, vectors and positions in 22.
// 0.8660254037844386 has 18 characters and gets 4 blanks; 1.2345678901234568e-10 has exactly 22
// and still gets one, which makes its column 23 wide.
TEST(PoscarWriter, WholeFiles) {
    struct case_ {
        const char* what;
        structure s;
        std::string want;
    } cases[] = {
        {"hexagonal cell, Direct: shortest decimals right-aligned in 22 columns",
         {{"Ga", "N"}, {1, 1}, "3.189", {{{1, 0, 0}, {-0.5, 0.8660254037844386, 0}, {0, 0, 1.6254}}}, false, false,
          {1.0 / 3, 2.0 / 3, 0, 2.0 / 3, 1.0 / 3, 0.5}, {1, 1, 1, 1, 1, 1}},
         "Ga1 N1\n"
         "  3.189\n"
         "                     1                     0                     0\n"
         "                  -0.5    0.8660254037844386                     0\n"
         "                     0                     0                1.6254\n"
         "   Ga    N\n"
         "    1    1\n"
         "Direct\n"
         "    0.3333333333333333    0.6666666666666666                     0\n"
         "    0.6666666666666666    0.3333333333333333                   0.5\n"},
        {"selective dynamics, Cartesian: a T or F per flag; -0, exponents, integers",
         {{"Fe", "O"}, {1, 2}, "2", unit_cell, true, true, {-0.0, 1.5e-05, 2, 0.25, -1e22, 3, 1, 2, 3},
          {1, 0, 1, 0, 0, 0, 1, 1, 1}},
         "Fe1 O2\n"
         "  2\n"
         "                     1                     0                     0\n"
         "                     0                     1                     0\n"
         "                     0                     0                     1\n"
         "   Fe    O\n"
         "    1    2\n"
         "Selective dynamics\n"
         "Cartesian\n"
         "                    -0               1.5e-05                     2  T  F  T\n"
         "                  0.25                -1e+22                     3  F  F  F\n"
         "                     1                     2                     3  T  T  T\n"},
        {"texts that fill or pass their field come after one blank",
         {{"Fe_up", "Oxygen", "H"},
          {1, 1, 123456},
          "1.0000000000000002",
          {{{-2.2250738585072014e-308, 1.2345678901234568e-10, 0.12345678901234566},
            {-1.234567890123456e-10, 0, 0},
            {0, 0, 1}}},
          false,
          false,
          {1.2345678901234568e-10, -0.12345678901234566, 0.5},
          {1, 1, 1}},
         "Fe_up1 Oxygen1 H123456\n"
         "  1.0000000000000002\n"
         " -2.2250738585072014e-308 1.2345678901234568e-10   0.12345678901234566\n"
         " -1.234567890123456e-10                     0                     0\n"
         "                     0                     0                     1\n"
         " Fe_up Oxygen    H\n"
         "    1    1 123456\n"
         "Direct\n"
         " 1.2345678901234568e-10  -0.12345678901234566                   0.5\n"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(written(c.s.text()), c.want);
    }
}

// Past the first megabyte of output the records are formatted into the
// buffer in bulk: the same bytes as one record at a time.
TEST(PoscarWriter, ManyAtomsAcrossTheOutputBuffer) {
    // The counts add up to the 40000 atoms of the loop below, which fills positions and moves.
    structure s{{"Ar", "Kr"}, {20000, 20000}, "10", unit_cell, false, true, {}, {}};
    std::string want = "Ar20000 Kr20000\n  10\n";
    for (const auto& v : unit_cell) {
        // 21 blanks and one digit make the 22 columns; this shortcut holds only while unit_cell
        // contains nothing but 0 and 1.
        for (double x : v) want += std::string(21, ' ') + (x == 0 ? "0" : "1");
        want += '\n';
    }
    want += "   Ar   Kr\n 20000 20000\nSelective dynamics\nDirect\n";
    for (int a = 0; a < 40000; ++a) {
        for (int k = 0; k < 3; ++k) {
            // Varies the text lengths: the second coordinate gains 1e-17, which adds digits near
            // zero but is rounded away from 0.125 on, and the third is negative up to atom 8332.
            const double x = (a * 3 + k) * 1e-5 + (k == 1 ? 1e-17 : 0) - (k == 2 ? 0.25 : 0);
            s.positions.push_back(x);
            s.moves.push_back(static_cast<std::uint8_t>((a + k) % 2));
            std::string t;
            textio::append_shortest(t, x);
            // A text of 22 characters or more takes the one-blank branch; the size test also keeps
            // the unsigned subtraction from wrapping.
            want += std::string(t.size() < 22 ? 22 - t.size() : 1, ' ') + t;
        }
        for (int k = 0; k < 3; ++k) want += (a + k) % 2 != 0 ? "  T" : "  F";
        want += '\n';
    }
    // Guards the purpose of the test: 40000 records of at least 76 bytes exceed 3 million, so the
    // output passes the first megabyte well before its end.
    ASSERT_GT(want.size(), std::size_t{2} << 20);
    const std::string got = written(s.text());
    // The first difference, not two texts of megabytes.
    const auto at = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    // If one text is a prefix of the other, mismatch stops at the end of the shorter, where substr
    // gives an empty string and does not throw.
    EXPECT_TRUE(got == want) << "from byte " << (at.first - got.begin()) << ": "
                             << got.substr(static_cast<std::size_t>(at.first - got.begin()), 80) << " against "
                             << want.substr(static_cast<std::size_t>(at.second - want.begin()), 80);
}

}  // namespace

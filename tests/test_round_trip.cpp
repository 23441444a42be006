// POSCAR -> STRU -> POSCAR -> STRU in-process: the second STRU is the first
// byte for byte (a field of -0.0000000000000000, a tiny negative value, comes
// back unsigned), and the POSCAR written holds the first STRU's structure:
// cell and Cartesian positions within 1e-12 of the cell's size, labels,
// counts and move flags. For every POSCAR of the shared corpus that converts,
// the examples and the scale cases of the conversion tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "crystal/crystal.hpp"
#include "mod_poscar/poscar.hpp"
#include "mod_poscar/poscar_writer.hpp"
#include "mod_stru/bohr.hpp"
#include "mod_stru/stru_reader.hpp"
#include "mod_stru/stru_writer.hpp"
#include "support.hpp"
#include "textio/connections.hpp"
#include "textio/io_failure.hpp"
#include "textio/source.hpp"
#include "textio/stops.hpp"
#include "velkorin/conversion/stru_to_poscar.hpp"

namespace {

using mod_crystal::crystal;
using mod_crystal::flag_true;

// Every in-memory write uses this one unit, so calls to in_memory must not nest, and the unit has
// to be closed before the next call connects it again.
constexpr int unit = 50;

// The string is connected to the unit by reference and fills up while write runs, so the unit is
// closed before the string is returned. If write throws, that close is skipped; the handlers in
// round_trip then call close_all.
template <class Write>
std::string in_memory(Write write) {
    std::string out;
    textio::connect_memory_output(unit, out);
    write(unit);
    textio::close_unit(unit);
    return out;
}

std::string stru_of(const crystal& c) {
    return in_memory([&](int u) { mod_stru::write_stru(u, c, {}); });
}

crystal poscar_of_text(const std::string& text) { return mod_poscar::poscar(textio::memory_source(text, "POSCAR")); }

// The one difference allowed: -0.0000000000000000 written unsigned.
std::string unsigned_zeros(std::string s) {
    const std::string negative = "-0.0000000000000000";
    // Only the sign is overwritten, by a blank, so the field keeps its width and the columns after
    // it stay where they were. The search resumes past the whole field just changed.
    for (std::size_t at = 0; (at = s.find(negative, at)) != std::string::npos; at += negative.size()) s[at] = ' ';
    return s;
}

// The first line where two texts differ, both ways.
std::string first_difference(const std::string& a, const std::string& b) {
    const std::vector<std::string> x = testing_support::lines(a), y = testing_support::lines(b);
    // Runs to the end of the longer text, so a surplus line counts as a difference; the side that
    // lacks it is shown as ''.
    for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i)
        if (i >= x.size() || i >= y.size() || x[i] != y[i])
            return "line " + std::to_string(i + 1) + ": '" + (i < x.size() ? x[i] : "") + "' against '" +
                   (i < y.size() ? y[i] : "") + "'";
    return "";
}

// The cell (column k: vector k) and Cartesian positions in angstrom of a STRU
// as velkorin writes it (Direct or Cartesian) and of a POSCAR as read.
struct geometry {
    // Nine numbers in a row: entries 3k to 3k+2 are the components of vector k.
    mod_crystal::matrix3 cell{};
    std::vector<double> cartesian;
};

// The cell must already be scaled: scale is applied to Cartesian positions only, while direct ones
// get it through the cell. With scale 3, a Cartesian 1.5 becomes 4.5; with vectors of length 2
// along the axes, a direct 0.5 becomes 1. The size of p must be a multiple of 3.
geometry cartesian_of(const mod_crystal::matrix3& cell, double scale, bool is_cartesian, const std::vector<double>& p) {
    geometry g{cell, {}};
    g.cartesian.resize(p.size());
    for (std::size_t a = 0; a < p.size(); a += 3)
        for (int i = 0; i < 3; ++i)
            g.cartesian[a + i] = is_cartesian ? scale * p[a + i]
                                              : p[a] * cell[i] + p[a + 1] * cell[3 + i] + p[a + 2] * cell[6 + i];
    return g;
}

// The vectors and Cartesian positions of a STRU are in units of its lattice constant, which is in
// bohr, so one factor takes both to angstrom.
geometry of_stru(const mod_stru::stru_file& f) {
    const double scale = f.lattice_constant * mod_stru::bohr;
    mod_crystal::matrix3 cell{};
    for (std::size_t k = 0; k < 9; ++k) cell[k] = scale * f.vectors[k];
    return cartesian_of(cell, scale, f.mode == mod_stru::coordinate_mode::cartesian, f.positions);
}

// Here latt goes in unchanged, as a cell that is already scaled; alatt serves the Cartesian
// positions alone.
geometry of_poscar(const crystal& c) {
    return cartesian_of(c.latt, c.alatt, c.cartesian == flag_true, c.positions);
}

// Mismatches of the POSCAR read back against the first STRU, as text.
std::string structure_mismatches(const mod_stru::stru_file& f, const crystal& c) {
    // Collects what differs, and an empty string means a match. Differing counts of coordinates or
    // species end the comparison early, because the loops after them index both sides together.
    std::string out;
    const geometry want = of_stru(f), got = of_poscar(c);
    double size = 0;
    for (double v : want.cell) size = std::max(size, std::fabs(v));
    // The tolerance has a floor set by the largest cell entry, so values at or near zero are not
    // held to a relative error of their own: with a largest entry of 20, a coordinate of 0 may be
    // off by 2e-11.
    const auto near = [&](double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max(size, std::fabs(a)); };
    for (std::size_t k = 0; k < 9; ++k)
        if (!near(got.cell[k], want.cell[k])) out += "cell entry " + std::to_string(k) + "; ";
    if (got.cartesian.size() != want.cartesian.size()) return out + "atoms differ";
    for (std::size_t i = 0; i < want.cartesian.size(); ++i)
        if (!near(got.cartesian[i], want.cartesian[i])) {
            // Three coordinates per atom, counted from 1: index 4 is atom 2. Only the first atom
            // that is off is named.
            out += "atom " + std::to_string(i / 3 + 1) + "; ";
            break;
        }
    if (c.ele_name.size() != f.blocks.size() || c.nitype.size() != f.blocks.size()) return out + "species differ";
    for (std::size_t s = 0; s < f.blocks.size(); ++s) {
        // A label is two characters, padded with a blank when the symbol has one letter: "H " must
        // become "H" before it can equal the STRU's label.
        std::string label(c.ele_name[s].data(), 2);
        if (label[1] == ' ') label.resize(1);
        if (label != f.blocks[s].label || c.nitype[s] != f.blocks[s].atoms) out += "species " + std::to_string(s + 1) + "; ";
    }
    for (std::size_t i = 0; i < f.moves.size(); ++i) {
        // Without selective dynamics everything is free to move, so each flag in the STRU must be
        // 1 and dynmics is not looked at.
        const bool moves = c.l_select_dyn != flag_true || c.dynmics[i] == flag_true;
        if (moves != (f.moves[i] == 1)) {
            out += "flag " + std::to_string(i) + "; ";
            break;
        }
    }
    return out;
}

// A refused POSCAR did not convert in the first place, which is no test failure in itself; by the
// time failed is returned, a failure has already been recorded.
enum class trip { refused, closed, failed };

// One POSCAR round the trip; failures are reported with its name.
trip round_trip(const std::string& name, const std::string& poscar) {
    SCOPED_TRACE(name);
    std::string first;
    // Conversion has its own try block because a refusal here is a valid outcome, while the same
    // exception on the way back is a failure.
    try {
        const crystal c = poscar_of_text(poscar);
        mod_stru::check_stru_fields(c);
        first = stru_of(c);
    } catch (const textio::refusal& r) {
        std::printf("not converted: %s: %s\n", name.c_str(), r.line.c_str());
        // The exception may have left the unit connected to a string that is gone, and the next
        // POSCAR needs that unit.
        textio::close_all(false);
        return trip::refused;
    } catch (const textio::io_failure& e) {
        std::printf("not converted: %s: failure %d\n", name.c_str(), e.number);
        textio::close_all(false);
        return trip::refused;
    }
    try {
        const mod_stru::stru_file reference = mod_stru::read_stru(textio::memory_source(first, "STRU"));
        // Read a second time because poscar_of gets a non-const object; the comparison below uses
        // reference, which that call cannot touch.
        mod_stru::stru_file f = mod_stru::read_stru(textio::memory_source(first, "STRU"));
        const velkorin::stru_poscar p = velkorin::poscar_of(f);
        const std::string back = in_memory([&](int u) { mod_poscar::write_poscar(u, p.text); });
        const crystal c = poscar_of_text(back);
        mod_stru::check_stru_fields(c);
        const std::string second = stru_of(c);
        const std::string mismatches = structure_mismatches(reference, c);
        EXPECT_EQ(mismatches, "");
        // Only the first text has its signs removed, so a negative zero in the second STRU still
        // counts as a difference.
        if (second != unsigned_zeros(first)) {
            ADD_FAILURE() << "second STRU differs at " << first_difference(unsigned_zeros(first), second);
            return trip::failed;
        }
        // EXPECT_EQ above does not end the function, so a structural mismatch has to be turned
        // into the result here.
        return mismatches.empty() ? trip::closed : trip::failed;
    } catch (const textio::refusal& r) {
        ADD_FAILURE() << "refused on the way back: " << r.line;
    } catch (const textio::io_failure& e) {
        ADD_FAILURE() << "failure " << e.number << " on the way back";
    }
    // Reached only from the two handlers above.
    textio::close_all(false);
    return trip::failed;
}

// Looks exactly one level down, for root/name/POSCAR. Sorted, because directory iteration has no
// specified order.
std::vector<std::filesystem::path> poscars_under(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> v;
    for (const auto& e : std::filesystem::directory_iterator(root))
        if (std::filesystem::is_regular_file(e.path() / "POSCAR")) v.push_back(e.path() / "POSCAR");
    std::sort(v.begin(), v.end());
    return v;
}

TEST(RoundTrip, EveryCorpusPoscarThatConverts) {
    const std::filesystem::path root = std::filesystem::path(VELKORIN_SOURCE_DIR) / "../shared/corpus/poscar";
    if (!std::filesystem::is_directory(root)) GTEST_SKIP() << "no corpus at " << root;
    int closed = 0, refused = 0;
    for (const auto& path : poscars_under(root)) {
        const trip t = round_trip(path.parent_path().filename().string(), testing_support::slurp(path.string()));
        // A failed trip adds to neither count; round_trip has already reported it.
        closed += t == trip::closed;
        refused += t == trip::refused;
    }
    // The corpus's three refused inputs (overlapping atoms) are all that may not convert.
    EXPECT_EQ(refused, 3);
    EXPECT_GE(closed, 100);
}

TEST(RoundTrip, EveryExample) {
    const std::vector<std::filesystem::path> examples = poscars_under(std::filesystem::path(VELKORIN_SOURCE_DIR) / "examples");
    ASSERT_FALSE(examples.empty());
    // Unlike in the corpus, a refusal is a failure here too.
    for (const auto& path : examples)
        EXPECT_EQ(round_trip(path.string(), testing_support::slurp(path.string())), trip::closed);
}

TEST(RoundTrip, ThreeFactorsNegativeScalesAndCartesian) {
    const std::string vectors = "3.18 0 0\n-1.59 2.7539607840345145 0\n0 0 20\n";
    const std::string atoms = "1.59 0.9179869280115049 13.19\n1.59 0.9179869280115049 10.0\n0 0 6.2\n-0.1 0.3 1e-5\n";
    // A negative scale is the cell's volume: -27 over a cell of volume 8 scales lengths by 1.5,
    // and -1 over 1 x 2 x 4 by 0.5. The second -27 case swaps two vectors, which makes the
    // determinant negative. Three numbers on the scale line are one factor per axis. In the last
    // case -1e-20 and -3e-17 round to -0.0000000000000000 at 16 decimals, the field unsigned_zeros
    // is there for.
    const std::string cases[] = {
        "MoS2\n1.0\n" + vectors + "Mo S\n2 2\nCartesian\n" + atoms,
        "MoS2\n-63.0\n" + vectors + "Mo S\n2 2\nCartesian\n" + atoms,
        "MoS2\n0.529177249\n" + vectors + "Mo S\n2 2\nCartesian\n" + atoms,
        "c\n3 0.1 1\n1 0 0\n0 1 0\n0 0 1\nH\n1\nCartesian\n0.5 0.1 6.2\n",
        "c\n2 3 4\n1 0.5 0\n0 1 0\n0.25 0 1\nH O\n1 1\nDirect\n0.5 0.1 0.2\n0 0 0\n",
        "c\n-27\n2 0 0\n0 2 0\n0 0 2\nH\n1\nDirect\n0 0 0\n",
        "c\n-1\n1 0 0\n0 2 0\n0 0 4\nH\n1\nDirect\n0 0 0\n",
        "c\n-27\n2 0 0\n0 0 2\n0 2 0\nH\n1\nDirect\n0 0 0\n",
        "Second example\n -3.0\n   2.0   0.0   0.0\n   0.0   2.0   0.0\n   0.0   0.0   2.0\n   2\n"
        "Selective dynamics\nCartesian\n  0.0  0.0  0.0  T T F\n  1.5  1.5  1.5  F F F\n",
        "tiny negatives\n1\n1 0 0\n0 1 0\n0 0 1\nH\n2\nDirect\n-1e-20 0.5 0\n0.5 -3e-17 0.5\n",
    };
    for (const std::string& poscar : cases) EXPECT_EQ(round_trip(testing_support::first_line(poscar), poscar), trip::closed);
}

}  // namespace

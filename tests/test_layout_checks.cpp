// The layout checks of the reader: the table of cases read from strings (the
// refusal, the failure with the line that says where, or the state), the same
// refusals as whole runs (STRU absent or unchanged), three scale factors
// against the cell worked out by hand, and names and counts wrapped over lines.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "layout_cases.hpp"
#include "mod_poscar/poscar.hpp"
#include "crystal/crystal.hpp"
#include "support.hpp"
#include "textio/connections.hpp"
#include "textio/io_failure.hpp"
#include "textio/source.hpp"
#include "textio/stops.hpp"

using namespace testing_support;
using namespace layout_cases;

namespace {

namespace mp = mod_poscar;

const std::string old_stru = "STRU of an earlier run\n";

// Reads the text; the connection is gone after.
mod_crystal::crystal read_fresh(const std::string& text, const std::string& name = "POSCAR") {
    try {
        return mp::poscar(textio::memory_source(text, name));
    } catch (...) {
        textio::close_unit(mp::unit_poscar);
        throw;
    }
}

std::string shortest(double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// The state in brief: scale | labels | counts | mode | the first two atoms.
std::string summary(const mod_crystal::crystal& st) {
    std::string s = "scale ";
    s += shortest(st.alatt);
    s += " |";
    for (const auto& e : st.ele_name) {
        s += ' ';
        s.append(e.data(), 2);
    }
    s += " |";
    for (auto c : st.nitype) {
        s += ' ';
        s += std::to_string(c);
    }
    s += st.cartesian == mod_crystal::flag_true ? " | Cartesian |" : " | Direct |";
    const std::vector<double> pos = st.pos();
    for (std::size_t i = 0; i < std::min<std::size_t>(2, static_cast<std::size_t>(st.nions)); ++i) {
        s += i ? "; " : " ";
        for (std::size_t k = 0; k < 3; ++k) {
            if (k) s += ' ';
            s += shortest(pos[3 * i + k]);
        }
        if (st.l_select_dyn == mod_crystal::flag_true)
            for (std::size_t k = 0; k < 3; ++k) s += st.dynmics[3 * i + k] == mod_crystal::flag_true ? " T" : " F";
    }
    return s;
}

TEST(LayoutChecks, RefusalsFromAString) {
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        try {
            ADD_FAILURE() << "read: " << summary(read_fresh(c.poscar));
        } catch (const textio::refusal& r) {
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.line, c.out);
        } catch (const textio::io_failure& f) {
            ADD_FAILURE() << "failure " << f.number << ": " << f.where;
        }
    }
}

TEST(LayoutChecks, ReadFailuresFromAStringSayWhere) {
    for (const auto& c : failures) {
        SCOPED_TRACE(c.what);
        try {
            ADD_FAILURE() << "read: " << summary(read_fresh(c.poscar));
        } catch (const textio::io_failure& f) {
            EXPECT_EQ(f.number, c.status);
            EXPECT_EQ(f.unit, c.held ? textio::unit_internal : mp::unit_poscar);
            EXPECT_EQ(f.where, c.where);
        } catch (const textio::refusal& r) {
            ADD_FAILURE() << r.line;
        }
    }
}

TEST(LayoutChecks, AcceptedInputsFromAString) {
    for (const auto& c : accepted) {
        SCOPED_TRACE(c.what);
        try {
            EXPECT_EQ(summary(read_fresh(c.poscar)), c.want);
        } catch (const textio::refusal& r) {
            ADD_FAILURE() << r.line;
        } catch (const textio::io_failure& f) {
            ADD_FAILURE() << "failure " << f.number << ": " << f.where;
        }
    }
}

// The texts name the input by its source's name.
TEST(LayoutChecks, TextsNameTheSource) {
    const std::string name = "runs/a/CONTCAR";
    const struct {
        std::string poscar, line;
    } rows[] = {
        {"c\n2,5\n", "   ERROR: line 2 of runs/a/CONTCAR must hold one scale factor or three. Stop!!!"},
        {cube + "Ga N\n1\n", "   ERROR: runs/a/CONTCAR names 2 species but gives 1 atom counts. Stop!!!"},
        {cube + "1 two 3\n", "   ERROR: 'two' on line 6 of runs/a/CONTCAR is not an atom count. Stop!!!"},
        {cube + "1\n0 0 0\n", "   ERROR: line 7 of runs/a/CONTCAR should give the coordinate mode (Direct or Cartesian). Stop!!!"},
        {cube + "1\nD\n\n", "   ERROR: line 8 of runs/a/CONTCAR holds no complete position for atom 1 of 1. Stop!!!"},
        {"\0"s, "   ERROR: runs/a/CONTCAR is not a plain text file. Stop!!!"},
        {"c\n1\n1 0 0\n0 x 0\n", "velkorin: runs/a/CONTCAR line 4, lattice vector 2: cannot read 'x' as a number"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        try {
            read_fresh(r.poscar, name);
            ADD_FAILURE() << "read";
        } catch (const textio::refusal& e) {
            EXPECT_EQ(e.line, r.line);
        } catch (const textio::io_failure& f) {
            EXPECT_EQ(f.where, r.line);
        }
    }
}

// Whole runs: the one line on standard output and the status, nothing on
// standard error, and STRU neither created nor changed.
TEST(LayoutChecks, RefusalsAsWholeRuns) {
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        for (bool earlier : {false, true}) {
            scratch_dir d;
            d.put("POSCAR", c.poscar);
            if (earlier) d.put("STRU", old_stru);
            const run_result r = run_velkorin(d.path);
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.out, c.out + "\n");
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(d.get("STRU"), earlier ? std::optional<std::string>(old_stru) : std::nullopt);
        }
    }
}

// Through the command line: the where-line follows the input's severe line,
// both after the input as given, for one input as in a batch; the report holds both.
TEST(LayoutChecks, CommandLineInputsSayWhereByTheirNames) {
    const std::string word = cube + "Si\n1\nDirect\n0 0 x\n";
    const std::string no_mode = cube + "Si\n1\n0 0 0\n";
    scratch_dir d;
    for (const char* dir : {"runs/a", "ok", "word", "mode"}) std::filesystem::create_directories(d.file(dir));
    d.put("runs/a/CONTCAR", word);
    d.put("ok/POSCAR", cube + "Si\n1\nDirect\n0 0 0\n");
    d.put("word/POSCAR", word);
    d.put("mode/POSCAR", no_mode);
    const std::string where = "line 9, the position of atom 1 of 1: cannot read 'x' as a coordinate";

    run_result r = run_velkorin(d.path, {"runs/a/CONTCAR"});
    EXPECT_EQ(r.status, 59);
    EXPECT_EQ(r.err, "runs/a/CONTCAR: forrtl: severe (59): list-directed I/O syntax error, unit 2, file " + d.path +
                         "/runs/a/CONTCAR\nruns/a/CONTCAR: " + where + "\n");

    r = run_velkorin(d.path, {"-j", "1", "--report", "report.json", "ok", "word", "mode"});
    EXPECT_EQ(r.status, 10);
    const std::string severe = "forrtl: severe (59): list-directed I/O syntax error, unit 2, file " + d.path + "/word/POSCAR";
    const std::string mode_line = "ERROR: line 8 of mode/POSCAR should give the coordinate mode (Direct or Cartesian). Stop!!!";
    EXPECT_EQ(lines(r.err), (std::vector<std::string>{"word: " + severe, "word: " + where, "mode: " + mode_line,
                                                     "velkorin: 1 converted, 2 failed"}));
    EXPECT_EQ(d.get("report.json"),
              "{\"input\": \"ok\", \"output\": \"ok/STRU\", \"status\": 0, \"message\": \"\", \"labels_from\": \"names line\"}\n"
              "{\"input\": \"word\", \"output\": null, \"status\": 59, \"message\": \"" + severe + "\\n" + where +
                  "\", \"labels_from\": \"names line\"}\n"
                  "{\"input\": \"mode\", \"output\": null, \"status\": 7, \"message\": \"" + mode_line +
                  "\", \"labels_from\": \"names line\"}\n");
    EXPECT_FALSE(d.get("word/STRU").has_value());
    EXPECT_FALSE(d.get("mode/STRU").has_value());
}

std::string pad(const std::string& number) { return std::string(25 - number.size(), ' ') + number; }
std::string row(const std::string& x, const std::string& y, const std::string& z) { return pad(x) + pad(y) + pad(z); }

std::string stru_of(const std::string& mode, const std::vector<std::string>& vectors, const std::string& atom) {
    std::string s = "#STRU Generated by velkorin.\nATOMIC_SPECIES\nSi  1.00  ./\n \nNUMERICAL_ORBITAL\n \n"
                    "LATTICE_CONSTANT\n       1.8897259885789233    # Angstrom to Bohr\n \nLATTICE_VECTORS\n";
    for (const auto& v : vectors) s += v + "\n";
    return s + " \nATOMIC_POSITIONS\n" + mode + "\n \nSi #label\n0 #magnetism\n1 #number of atoms\n" + atom +
           "  m  1  1  1\n";
}

// Three factors scale the x, y and z components: the lattice constant is that
// of 1 angstrom, the vectors and Cartesian positions are the products, Direct
// positions stay as they are.
TEST(LayoutChecks, ThreeScaleFactorsAgainstTheCellByHand) {
    const std::string zero = "0.0000000000000000";
    const struct {
        const char* what;
        std::string poscar, stru;
    } rows[] = {
        // x by 1.1, y by 0.7, z by 1.3. 1.5 * 1.1 and 0.25 * 1.1 are exact (1.1 has room for
        // the factor 3/2 in its 53 bits), as are 2 * 0.7 and 0.5 * 0.7; 3 * 1.3 is not: the
        // product 17564038546744935 * 2^-52 lies halfway and rounds to even, up, to
        // 3.9000000000000003552... The positions stay.
        {"Direct", "Si\n1.1 0.7 1.3\n1.5 0 0\n0.25 2 0\n0 0.5 3\nSi\n1\nDirect\n0.5 0.25 0.125\n",
         stru_of("Direct",
                 {row("1.6500000000000001", zero, zero), row("0.2750000000000000", "1.3999999999999999", zero),
                  row(zero, "0.3500000000000000", "3.9000000000000004")},
                 row("0.5000000000000000", "0.2500000000000000", "0.1250000000000000"))},
        // x by 2, y by 1, z by 0.5 on diag(1, 2, 4): the cell 2 x 2 x 2; (0.5, 0.5, 0.5) is
        // (1, 0.5, 0.25) in it, every step exact.
        {"Cartesian", "Si\n2.0 1.0 0.5\n1 0 0\n0 2 0\n0 0 4\nSi\n1\nCartesian\n0.5 0.5 0.5\n",
         stru_of("Cartesian",
                 {row("2.0000000000000000", zero, zero), row(zero, "2.0000000000000000", zero),
                  row(zero, zero, "2.0000000000000000")},
                 row("1.0000000000000000", "0.5000000000000000", "0.2500000000000000"))},
        // The same with commas, and a slash after a blank that ends the read.
        {"Cartesian, 2, 1, 0.5 / xyz", "Si\n2, 1, 0.5 / xyz\n1 0 0\n0 2 0\n0 0 4\nSi\n1\nCartesian\n0.5 0.5 0.5\n",
         stru_of("Cartesian",
                 {row("2.0000000000000000", zero, zero), row(zero, "2.0000000000000000", zero),
                  row(zero, zero, "2.0000000000000000")},
                 row("1.0000000000000000", "0.5000000000000000", "0.2500000000000000"))},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        scratch_dir d;
        d.put("POSCAR", r.poscar);
        const run_result run = run_velkorin(d.path);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(d.get("STRU"), r.stru);
    }
}

// Lines ending in CR CR LF give the STRU of the same file with LF alone: no
// carriage return reaches a label.
TEST(LayoutChecks, CarriageReturnsBeforeTheLineFeedLeaveNoTrace) {
    const std::string lf = "Mo S2\n1.0\n3 0 0\n0 3 0\n0 0 9\nMo S\n1 2\nDirect\n0 0 0\n0.3 0.3 0.1\n0.6 0.6 0.2\n";
    std::string crcrlf;
    for (char c : lf) crcrlf += c == '\n' ? std::string("\r\r\n") : std::string(1, c);
    scratch_dir a, b;
    a.put("POSCAR", lf);
    b.put("POSCAR", crcrlf);
    ASSERT_EQ(run_velkorin(a.path).status, 0);
    ASSERT_EQ(run_velkorin(b.path).status, 0);
    EXPECT_EQ(b.get("STRU"), a.get("STRU"));
    EXPECT_EQ(a.get("STRU").value_or("").find('\r'), std::string::npos);
}

// The real file with 25 names and counts wrapped at 20 a line converts, with
// every species in order.
TEST(LayoutChecks, TheCorpusFileWithWrappedNamesAndCountsConverts) {
    const std::string path = std::string(VELKORIN_SOURCE_DIR) + "/../shared/corpus/poscar/013-pmg-multiline-names-counts/POSCAR";
    std::ifstream in(path, std::ios::binary);
    if (!in) GTEST_SKIP() << "no corpus at " << path;
    std::ostringstream text;
    text << in.rdbuf();
    const mod_crystal::crystal st = read_fresh(text.str());
    EXPECT_EQ(st.ntype, 25);
    std::string labels, counts;
    for (const auto& e : st.ele_name) labels.append(e.data(), 2).append(" ");
    for (auto c : st.nitype) counts.append(std::to_string(c)).append(" ");
    EXPECT_EQ(labels, "Fe Cr Fe Cr Fe Cr Fe Cr Fe Cr Fe Cr Fe Cr Fe Ni Fe Cr Fe Cr Fe Ni Fe Cr Fe ");
    EXPECT_EQ(counts, "1 1 2 4 2 1 1 1 2 1 1 1 4 1 1 1 5 3 6 1 2 1 3 2 5 ");
    EXPECT_EQ(st.nions, 53);
}

}  // namespace

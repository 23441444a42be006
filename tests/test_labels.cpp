// Species labels of a POSCAR without a names line: the words after the
// positions, a formula title, the title's words, else X1, X2, ...; the line a
// run that names its input prints about them, and the report's labels_from.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mod_poscar/labels.hpp"
#include "support.hpp"

using namespace testing_support;

namespace {

using label = std::array<char, 2>;

std::string text_of(const std::vector<label>& labels) {
    std::string t;
    for (const auto& l : labels) t += std::string(l.data(), 2);
    return t;
}

// The title's words, else numbered: each word an element symbol alone or before a
// character that is not a letter, exact case, after a leading # or !.
TEST(Labels, FromTheTitleWords) {
    struct row_ {
        const char* title;
        std::size_t ntype;
        std::string labels;  // concatenated
    } rows[] = {
        {"Fe2 O3", 2, "FeO "},
        {"Si8 cubic", 1, "Si"},
        {"Ga.d,N_pv\tAs", 3, "GaN As"},
        {"Co O", 2, "CoO "},
        {"C: Graphite Lattice", 1, "C "},
        {"# Mn12 O12", 2, "MnO "},
        {"#Mn12 O12", 2, "MnO "},
        {"  ! Fe O", 2, "FeO "},
        {"## Fe O", 2, "X1X2"},        // one mark only
        {"CO", 1, "X1"},               // C followed by a letter, and no symbol CO
        {"Scf run", 1, "X1"},          // neither Sc nor S stands alone
        {"Fe", 2, "X1X2"},             // fewer words than species
        {"Fe Xx", 2, "X1X2"},          // the second word is no symbol
        {"  Fe   O  Ni", 2, "FeO "},   // words beyond ntype are not looked at
        {"fe o", 2, "X1X2"},           // exact case
        {"", 1, "X1"},
        {"#", 1, "X1"},
        {"H H H H H H H H H H H H", 12, "H H H H H H H H H H H H "},
        {"no symbols here", 12, "X1X2X3X4X5X6X7X8X9101112"},
    };
    for (const auto& r : rows) {
        std::vector<label> labels(r.ntype, {'?', '?'});
        if (!mod_poscar::title_labels(r.title, labels)) mod_poscar::numbered_labels(labels);
        EXPECT_EQ(text_of(labels), r.labels) << '"' << r.title << '"';
    }
    std::vector<label> many(120, {'?', '?'});
    mod_poscar::numbered_labels(many);
    EXPECT_EQ(std::string(many[98].data(), 2), "99");
    EXPECT_EQ(std::string(many[99].data(), 2), "00");  // species 100: the last two digits
    EXPECT_EQ(std::string(many[119].data(), 2), "20");
}

// A formula title: symbols each with its count, as many as the species, the
// counts those of the counts line.
TEST(Labels, FromAFormulaTitle) {
    struct row_ {
        const char* title;
        std::vector<std::int32_t> counts;
        std::string labels;  // concatenated, or "" for none
    } rows[] = {
        {"Fe4P4O16", {4, 4, 16}, "FeP O "},
        {"Li4Mn2O6 (C2/m)", {4, 2, 6}, "LiMnO "},
        {"# Co2O2 relaxed", {2, 2}, "CoO "},
        {"!Si8", {8}, "Si"},
        {"Fe4P4O16", {4, 4, 15}, ""},   // a count that differs
        {"Fe4P4O16", {4, 4}, ""},       // more symbols than species
        {"Fe4P4", {4, 4, 16}, ""},      // fewer
        {"FeP4O16", {1, 4, 16}, ""},    // a symbol without its count
        {"Fe4Xx4", {4, 4}, ""},         // no symbol
        {"fe4o4", {4, 4}, ""},          // exact case
        {"Fe4-O4", {4, 4}, ""},         // anything else in the word
        {"Fe 4 O 4", {4, 4}, ""},       // one word
    };
    for (const auto& r : rows) {
        std::vector<label> labels(r.counts.size(), {'?', '?'});
        const bool found = mod_poscar::formula_labels(r.title, r.counts, labels);
        EXPECT_EQ(found ? text_of(labels) : "", r.labels) << '"' << r.title << '"';
    }
}

// The word after a position's values: an element symbol cut at its first
// character that is not a letter, or such a word right after # or !.
TEST(Labels, FromTheWordAfterAPosition) {
    struct row_ {
        const char* rest;
        std::string label;  // "" for none
    } rows[] = {
        {"  Fe", "Fe"},   {" Fe1", "Fe"},  {" O", "O "},        {" # Xe1", "Xe"}, {" #Xe1", "Xe"},
        {" !Fe", "Fe"},   {",Fe", "Fe"},   {" Fe_pv 17", "Fe"}, {"", ""},          {" # ", ""},
        {" fe", ""},      {" Feb", ""},    {" 17 Fe", ""},      {" / Fe", ""},     {" ## Fe", ""},
    };
    for (const auto& r : rows) {
        label l{'?', '?'};
        const bool found = mod_poscar::position_label(r.rest, l);
        EXPECT_EQ(found ? std::string(l.data(), 2) : "", r.label) << '"' << r.rest << '"';
    }
}

const std::string cell = "\n1.0\n4 0 0\n0 4 0\n0 0 4\n";

// Whole runs: where the labels come from, STRU's species records, the line on
// standard error of a run that names its input, and the report's labels_from.
TEST(Labels, EachSourceWithItsLineAndReportKey) {
    struct row_ {
        const char* what;
        std::string poscar;
        std::vector<std::string> options;
        std::string species;  // STRU's species records
        std::string err;      // after "a: "; "" for none
        std::string from;     // the report's labels_from, as JSON
    } rows[] = {
        {"an element after each position", "Fe4P4O16" + cell + "1 1 2\nDirect\n0 0 0 Fe\n0.5 0 0  P\n0 0.5 0 O1\n0 0 0.5 O2\n", {},
         "Fe  1.00  ./\nP   1.00  ./\nO   1.00  ./\n", "no species names line; labels Fe P O taken from the position lines",
         "\"positions\""},
        {"after a comment mark, with flags", "xenon" + cell + "1 1\nSelective dynamics\nDirect\n0 0 0 T T T # Xe1\n0.5 0 0 F F F !F\n",
         {}, "Xe  1.00  ./\nF   1.00  ./\n", "no species names line; labels Xe F taken from the position lines",
         "\"positions\""},
        {"atoms of one species that differ: the formula title", "Fe1O2" + cell + "1 2\nDirect\n0 0 0 Fe\n0.5 0 0 O\n0 0.5 0 N\n",
         {}, "Fe  1.00  ./\nO   1.00  ./\n", "no species names line; labels Fe O taken from the title", "\"title\""},
        {"a formula title over its counts", "Li1Mn2O1 (C2/m)" + cell + "1 2 1\nDirect\n0 0 0\n0.5 0 0\n0 0.5 0\n0 0 0.5\n",
         {}, "Li  1.00  ./\nMn  1.00  ./\nO   1.00  ./\n", "no species names line; labels Li Mn O taken from the title",
         "\"title\""},
        {"title words after a comment mark", "# Mn12 O12" + cell + "1 1\nCartesian\n0 0 0\n2 2 2\n", {},
         "Mn  1.00  ./\nO   1.00  ./\n", "no species names line; labels Mn O taken from the title", "\"title\""},
        {"a title that only looks like a symbol", "As relaxed from run 3" + cell + "1\nDirect\n0 0 0\n", {},
         "As  1.00  ./\n", "no species names line; labels As taken from the title", "\"title\""},
        {"nothing fits", "run 3" + cell + "1 1\nDirect\n0 0 0 Fe\n0.5 0 0\n", {}, "X1  1.00  ./\nX2  1.00  ./\n",
         "no species names line; labels X1 X2 used (give --elements or --potcar)", "\"none\""},
        {"-q: no line", "run 3" + cell + "1 1\nDirect\n0 0 0 Fe\n0.5 0 0\n", {"-q"}, "X1  1.00  ./\nX2  1.00  ./\n", "",
         "\"none\""},
        {"--elements: no line", "Fe1O1" + cell + "1 1\nDirect\n0 0 0 Fe\n0.5 0 0 O\n", {"--elements", "Co,N"},
         "Co  1.00  ./\nN   1.00  ./\n", "", "\"elements\""},
        {"a names line: no line", "Fe1O1" + cell + "Ga N\n1 1\nDirect\n0 0 0 Fe\n0.5 0 0 O\n", {},
         "Ga  1.00  ./\nN   1.00  ./\n", "", "\"names line\""},
        {"--check", "Fe1O1" + cell + "1 1\nDirect\n0 0 0\n0.5 0 0\n", {"--check"}, "",
         "no species names line; labels Fe O taken from the title", "\"title\""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        scratch_dir d;
        std::filesystem::create_directories(d.file("a"));
        d.put("a/POSCAR", r.poscar);
        std::vector<std::string> args = r.options;
        args.insert(args.end(), {"--report", "r.json", "a"});
        const run_result got = run_velkorin(d.path, args);
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, r.err.empty() ? "" : "a: " + r.err + "\n");
        const auto stru = d.get("a/STRU");
        if (r.species.empty()) {
            EXPECT_FALSE(stru.has_value());
        } else {
            ASSERT_TRUE(stru.has_value());
            EXPECT_EQ(stru->substr(0, stru->find(" \nNUMERICAL")), "#STRU Generated by velkorin.\nATOMIC_SPECIES\n" + r.species);
        }
        EXPECT_EQ(d.get("r.json"), "{\"input\": \"a\", \"output\": " + std::string(r.species.empty() ? "null" : "\"a/STRU\"") +
                                       ", \"status\": 0, \"message\": \"\", \"labels_from\": " + r.from + "}\n");
    }
}

// The run with no arguments says nothing; standard input is named so; a batch's parent prints each line as
// the other per-input lines, and a failed input's labels_from is null until
// its labels were settled.
TEST(Labels, LinesOfOneRunAndOfABatch) {
    scratch_dir d;
    const std::string titled = "Fe1O1" + cell + "1 1\nDirect\n0 0 0\n0.5 0 0\n";
    d.put("POSCAR", titled);
    run_result got = run_velkorin(d.path);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out + got.err, "");
    ASSERT_TRUE(d.get("STRU").has_value());

    got = run_velkorin(d.path, {"-o", "out", "-"}, {}, d.file("POSCAR"));
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "standard input: no species names line; labels Fe O taken from the title\n");

    for (const char* sub : {"a", "b", "c", "e"}) std::filesystem::create_directories(d.file(sub));
    d.put("a/POSCAR", titled);
    d.put("b/POSCAR", "cell" + cell + "Ga N\n1 1\nDirect\n0 0 0\n0.5 0 0\n");
    d.put("c/POSCAR", "run" + cell + "2\nDirect\n0 0 0\n0 0 nan\n");
    d.put("e/POSCAR", "run" + cell + "2\nDirect\n0 0 0\n0 0 0\n");
    got = run_velkorin(d.path, {"-j", "1", "--report", "r.json", "a", "b", "c", "e"});
    EXPECT_EQ(got.status, 10);
    const std::vector<std::string> err = lines(got.err);
    ASSERT_EQ(err.size(), 5u) << got.err;
    EXPECT_EQ(err[0], "a: no species names line; labels Fe O taken from the title");
    EXPECT_EQ(err[1].substr(0, 24), "c: forrtl: severe (59): ");
    EXPECT_EQ(err[2], "c: line 9, the position of atom 2 of 2: 'nan' is not a finite number");
    EXPECT_EQ(err[3], "e: ERROR: atoms 1 and 2 overlap. Stop!!!");
    EXPECT_EQ(err[4], "velkorin: 2 converted, 2 failed");
    const std::vector<std::string> report = lines(*d.get("r.json"));
    ASSERT_EQ(report.size(), 4u);
    const char* from[] = {"\"title\"}", "\"names line\"}", "null}", "\"none\"}"};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string tail = std::string("\"labels_from\": ") + from[i];
        EXPECT_EQ(report[i].substr(report[i].size() - std::min(report[i].size(), tail.size())), tail) << report[i];
    }
}

}  // namespace

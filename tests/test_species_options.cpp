// The values of the species and moment options as the command line gives them:
// what each records, every malformed value with its message, the moment list
// syntax and its shortest decimals, INCAR tags, POTCAR titles and the files of
// a species directory.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support.hpp"
#include "velkorin/cli/command_line.hpp"
#include "velkorin/species/incar.hpp"
#include "velkorin/species/moments.hpp"
#include "velkorin/species/option_values.hpp"
#include "velkorin/species/potcar_labels.hpp"
#include "velkorin/species/species_files.hpp"

using namespace testing_support;
using velkorin::species_option;

namespace {

// One option with its value text, as it goes to add_species_option. A vector of these keeps the
// order of the command line, and the tests for options given twice or together depend on that
// order.
struct given {
    species_option which;
    std::string value;
};

// Feeds the options one after another into the same object, so a later option meets what the
// earlier ones recorded. A usage_error from any of them leaves through here, and no partly filled
// value is returned.
velkorin::species_options options_of(const std::vector<given>& g) {
    velkorin::species_options o;
    for (const auto& x : g) velkorin::add_species_option(o, x.which, x.value);
    return o;
}

// The message of the usage error the options raise, or "accepted".
std::string outcome(const std::vector<given>& g) {
    // Only the message matters here, so the options themselves are thrown away. No expected
    // message in the tables reads "accepted", so a malformed value that gets through shows up as a
    // mismatch.
    try {
        options_of(g);
        return "accepted";
    } catch (const velkorin::usage_error& e) {
        return e.line;
    }
}

std::string runs_text(const std::vector<velkorin::moment_run>& runs) {
    std::string s;
    for (const auto& r : runs) {
        char buf[velkorin::shortest_max];
        if (!s.empty()) s += ' ';
        s += std::to_string(r.count);
        s += '*';
        // put_shortest returns the number of characters it wrote, and append takes exactly that
        // many, so nothing here relies on a terminating NUL in the buffer.
        s.append(buf, velkorin::put_shortest(buf, r.value));
    }
    return s;
}

// Joins the pairs in the order they were recorded. The value is the text as given and not a parsed
// number, which is why a mass of 1e1 is expected back as "1e1" and not as 10.
std::string pairs_text(const std::vector<velkorin::labelled_value>& v) {
    std::string s;
    for (const auto& p : v) {
        if (!s.empty()) s += ' ';
        s += p.label + "=" + p.value;
    }
    return s;
}

TEST(SpeciesOptions, WhatEachOptionRecords) {
    scratch_dir d;
    // The tag stands behind another one and has a comment after it. Had the comment stayed in the
    // value, its words would not parse as moments and the option would be refused.
    d.put("INCAR", "ENCUT = 400\nMAGMOM = 2*1.5 -1 ! two up, one down\n");
    // Repeated --pp, --orb and --mass add to their lists as long as the labels differ. "auto" sets
    // a flag and leaves no pair in the mass list, so it can stand beside masses given by label.
    const auto o = options_of({{species_option::pp, "Si=Si_ONCV_PBE-1.0.upf"},
                               {species_option::pp, "O=../pp/O.upf"},
                               {species_option::orb, "Si=Si_gga_8au_100Ry_2s2p1d.orb"},
                               {species_option::mass, "auto"},
                               {species_option::mass, "Fe=55.845"},
                               {species_option::mass, "X1=1e1"},
                               {species_option::elements, "Fe,O,X1"},
                               {species_option::potcar, ""},
                               {species_option::incar, d.file("INCAR")}});
    EXPECT_EQ(pairs_text(o.pp), "Si=Si_ONCV_PBE-1.0.upf O=../pp/O.upf");
    EXPECT_EQ(pairs_text(o.orb), "Si=Si_gga_8au_100Ry_2s2p1d.orb");
    EXPECT_EQ(pairs_text(o.mass), "Fe=55.845 X1=1e1");
    EXPECT_TRUE(o.mass_auto);
    EXPECT_EQ(o.elements, (std::vector<std::string>{"Fe", "O", "X1"}));
    EXPECT_TRUE(o.potcar);
    EXPECT_EQ(runs_text(o.moments), "2*1.5 1*-1");
    // The count is of moments and not of runs: 2*1.5 gives two and -1 gives one, so two runs hold
    // three moments.
    EXPECT_EQ(o.moment_count, 3u);
    EXPECT_EQ(o.moments_from, "MAGMOM of " + d.file("INCAR"));
    EXPECT_FALSE(velkorin::no_species_options(o));
    EXPECT_TRUE(velkorin::no_species_options({}));

    // Blanks at both ends and a tab between moments separate and nothing more. A list given
    // directly has the option's own name as its origin, where one from an INCAR names the tag and
    // the file.
    const auto m = options_of({{species_option::magmom, "  3*0.6\t-0.6 0 "}});
    EXPECT_EQ(runs_text(m.moments), "3*0.6 1*-0.6 1*0");
    EXPECT_EQ(m.moments_from, "--magmom");
}

TEST(SpeciesOptions, MalformedValuesAreUsageErrors) {
    scratch_dir d;
    // A regular file where a directory is expected, to get "Not a directory". The path called
    // missing below is never created and gives "No such file or directory" instead.
    d.put("not-a-dir", "");
    // The word MAGMOM occurs only after a #, so this file has no such tag. It serves two rows:
    // alone it gives "no MAGMOM tag", but after --magmom the complaint is that the two options
    // cannot go together, so that check comes before the one for the tag.
    d.put("INCAR.none", "ENCUT = 400 # MAGMOM = 1\nISPIN = 2\n");
    d.put("INCAR.bad", "MAGMOM = 2*\n");
    const std::string file = d.file("not-a-dir"), none = d.file("INCAR.none"), bad = d.file("INCAR.bad");
    const std::string missing = d.file("missing");
    struct row_ {
        // In rows with two options the first is good and the second raises the error, except where
        // the INCAR with "2*" comes first: its list is refused before --magmom is reached, so the
        // message is about the list and not about the pair.
        std::vector<given> options;
        // The whole message, with the value quoted as given, except that control bytes are shown
        // as '?': "Si=a\tb\n.upf" is told as 'Si=a?b?.upf', which keeps the message on one line.
        std::string message;
    } rows[] = {
        {{{species_option::pp, "Si"}}, "--pp 'Si': expected LABEL=FILE"},
        {{{species_option::orb, "Si.orb"}}, "--orb 'Si.orb': expected LABEL=FILE"},
        {{{species_option::mass, "28.0855"}}, "--mass '28.0855': expected LABEL=VALUE"},
        {{{species_option::pp, "Sil=Si.upf"}}, "--pp 'Sil=Si.upf': a label is one or two printable characters, not blanks"},
        {{{species_option::pp, "=Si.upf"}}, "--pp '=Si.upf': a label is one or two printable characters, not blanks"},
        {{{species_option::pp, "S =S.upf"}}, "--pp 'S =S.upf': a label is one or two printable characters, not blanks"},
        {{{species_option::pp, "Si="}}, "--pp 'Si=': a file name is empty or holds a blank or a non-printable character"},
        {{{species_option::orb, "Si=my orb.orb"}},
         "--orb 'Si=my orb.orb': a file name is empty or holds a blank or a non-printable character"},
        {{{species_option::pp, "Si=a\tb\n.upf"}},
         "--pp 'Si=a?b?.upf': a file name is empty or holds a blank or a non-printable character"},
        {{{species_option::pp, "Si=a.upf"}, {species_option::pp, "Si=b.upf"}}, "--pp: label Si given twice"},
        {{{species_option::mass, "O=16"}, {species_option::mass, "O=16"}}, "--mass: label O given twice"},
        {{{species_option::mass, "O=0"}}, "--mass 'O=0': a mass is a finite positive number (or auto)"},
        {{{species_option::mass, "O=-16"}}, "--mass 'O=-16': a mass is a finite positive number (or auto)"},
        {{{species_option::mass, "O=inf"}}, "--mass 'O=inf': a mass is a finite positive number (or auto)"},
        {{{species_option::mass, "O=nan"}}, "--mass 'O=nan': a mass is a finite positive number (or auto)"},
        {{{species_option::mass, "O=16u"}}, "--mass 'O=16u': a mass is a finite positive number (or auto)"},
        {{{species_option::mass, "O=1e999"}}, "--mass 'O=1e999': a mass is a finite positive number (or auto)"},
        {{{species_option::mass, "O="}}, "--mass 'O=': a mass is a finite positive number (or auto)"},
        {{{species_option::pp_dir, missing}}, "--pp-dir '" + missing + "': not a readable directory (No such file or directory)"},
        {{{species_option::orb_dir, file}}, "--orb-dir '" + file + "': not a readable directory (Not a directory)"},
        {{{species_option::pp_dir, ""}}, "--pp-dir '': not a readable directory (No such file or directory)"},
        {{{species_option::pp_dir, d.path}, {species_option::pp_dir, d.path}}, "--pp-dir given twice"},
        {{{species_option::elements, "Si,,O"}},
         "--elements 'Si,,O': expected labels of one or two printable characters, separated by commas"},
        {{{species_option::elements, "Si,Oxy"}},
         "--elements 'Si,Oxy': expected labels of one or two printable characters, separated by commas"},
        {{{species_option::elements, ""}},
         "--elements '': expected labels of one or two printable characters, separated by commas"},
        {{{species_option::elements, "Si"}, {species_option::elements, "O"}}, "--elements given twice"},
        {{{species_option::magmom, ""}}, "--magmom '': expected moments separated by blanks, N*VALUE repeating one"},
        {{{species_option::magmom, "2*"}}, "--magmom '2*': expected moments separated by blanks, N*VALUE repeating one"},
        {{{species_option::magmom, "1,2"}}, "--magmom '1,2': expected moments separated by blanks, N*VALUE repeating one"},
        {{{species_option::magmom, "1"}, {species_option::magmom, "2"}}, "--magmom given twice"},
        {{{species_option::magmom, "1"}, {species_option::incar, none}}, "--magmom and --incar cannot be given together"},
        {{{species_option::incar, bad}, {species_option::magmom, "1"}}, "--incar '" + bad + "': MAGMOM = '2*' is not a list of moments"},
        {{{species_option::incar, missing}}, "--incar '" + missing + "': cannot be read (No such file or directory)"},
        {{{species_option::incar, d.path}}, "--incar '" + d.path + "' is not a regular file"},
        {{{species_option::incar, none}}, "--incar '" + none + "': no MAGMOM tag"},
    };
    for (const auto& r : rows) EXPECT_EQ(outcome(r.options), r.message);
}

// Root reads every directory, so the program runs as an unprivileged user there.
TEST(SpeciesOptions, UnreadableDirectoryIsAUsageError) {
    scratch_dir d;
    // A complete, valid POSCAR, so the directory is the one thing the run can complain about.
    d.put("POSCAR", "t\n1\n1 0 0\n0 1 0\n0 0 1\nSi\n1\nDirect\n0 0 0\n");
    // Mode 0300 lets the owner write and enter the directory but not list it. It therefore exists
    // and is a directory, and opening it for reading fails with "Permission denied". Without it
    // the run would fail with another message, hence the ASSERT.
    ASSERT_EQ(::mkdir(d.file("pp").c_str(), 0300), 0);
    const run_result r = run_velkorin(d.path, {"--pp-dir", "pp"}, unprivileged_prefix());
    EXPECT_EQ(r.status, 8);
    EXPECT_EQ(lines(r.err), (std::vector<std::string>{"velkorin: --pp-dir 'pp': not a readable directory (Permission denied)",
                                                      "Try 'velkorin --help' for more information."}));
    // The error has to come before any output: the POSCAR could be converted, yet no STRU may be
    // left behind.
    EXPECT_FALSE(d.get("STRU").has_value());
}

TEST(SpeciesOptions, MomentLists) {
    struct row_ {
        const char* list;
        const char* runs;  // nullptr: refused
        // The moments after expanding the repeats, so 1000000000*0.1 is one run and a thousand
        // million moments. Refused rows carry a 0 that is not compared.
        std::uint64_t count;
    } rows[] = {
        {"2*1.0 -1.0 0", "2*1 1*-1 1*0", 4},
        {"+1 -0 .5 5. 1e-3 1E2", "1*1 1*-0 1*0.5 1*5 1*0.001 1*100", 6},
        {"1000000000*0.1", "1000000000*0.1", 1000000000},
        {"0.1 0.2 0.30000000000000004", "1*0.1 1*0.2 1*0.30000000000000004", 3},
        {"1e-310", "1*0", 1},  // the run flushes subnormal values to zero
        {"", nullptr, 0},
        {"   ", nullptr, 0},
        {"0*1", nullptr, 0},
        {"-2*1", nullptr, 0},
        {"2*", nullptr, 0},
        {"*1", nullptr, 0},
        {"2**1", nullptr, 0},
        {"2*3*1", nullptr, 0},
        {"1 x", nullptr, 0},
        {"inf", nullptr, 0},
        {"nan", nullptr, 0},
        {"1e999", nullptr, 0},
        {"+-1", nullptr, 0},
        {"0x10", nullptr, 0},
        {"1d0", nullptr, 0},
        {"1,2", nullptr, 0},
        {"1152921504606846976*1 1", nullptr, 0},  // past 2^60 values
    };
    for (const auto& r : rows) {
        std::vector<velkorin::moment_run> runs;
        std::uint64_t count = 0;
        const bool ok = velkorin::parse_moments(r.list, runs, count);
        EXPECT_EQ(ok, r.runs != nullptr) << r.list;
        if (r.runs == nullptr) {
            // A refusal must leave no runs, even when good moments came before the bad word: "1 x"
            // starts with a valid 1 and still has to end with an empty list.
            EXPECT_TRUE(runs.empty()) << r.list;
            continue;
        }
        EXPECT_EQ(runs_text(runs), r.runs) << r.list;
        EXPECT_EQ(count, r.count) << r.list;
    }
}

TEST(SpeciesOptions, ShortestDecimalReadsBackToTheSameValue) {
    struct row_ {
        // The sign of a zero counts, so 0.0 and -0.0 are separate rows. 0.1 + 0.2 is not the
        // double nearest 0.3 and needs 17 digits to be told from it, while 1e22 is shorter with an
        // exponent than written out.
        double v;
        const char* text;
    } rows[] = {
        {1.0, "1"}, {-1.0, "-1"}, {0.0, "0"}, {-0.0, "-0"}, {0.1, "0.1"}, {1.5, "1.5"},
        {0.1 + 0.2, "0.30000000000000004"}, {1e22, "1e+22"}, {123456.0, "123456"}, {1e-7, "1e-07"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const auto& r : rows) {
        // shortest_max has to cover the longest text put_shortest can write. The two extreme rows
        // take 23 characters each, and a minus sign would add one more.
        char buf[velkorin::shortest_max];
        EXPECT_EQ(std::string(buf, velkorin::put_shortest(buf, r.v)), r.text);
    }
}

TEST(SpeciesOptions, IncarMagmomTag) {
    struct row_ {
        const char* what;
        std::string bytes;
        // No value means no tag, and an empty string means a tag with nothing after the sign. The
        // optional keeps these apart, so "MAGMOM =" does not compare equal to a file without the
        // tag.
        std::optional<std::string> value;
    } rows[] = {
        {"plain", "MAGMOM = 2*1.0 -1.0\n", "2*1.0 -1.0"},
        {"no line feed at the end, CR LF, tabs", "ISPIN=2\r\n\tmagmom\t=\t1 2\t", "1 2"},
        {"comments after ! and #", "MAGMOM = 1 1 ! up\n# MAGMOM = 5\nENCUT = 400 # MAGMOM = 9\n", "1 1"},
        {"; separates tags", "ISPIN = 2; MAGMOM = 4*0.6; LORBIT = 11\n", "4*0.6"},
        {"backslash continues", "MAGMOM = 1 1 \\\n  -1 -1\\\n 0\nENCUT = 1\n", "1 1 -1 -1 0"},
        {"a comment before the backslash's line end", "MAGMOM = 1 \\ ! more\n 2\n", "1 2"},
        {"the last of two", "MAGMOM = 1\nMAGMOM = 2\n", "2"},
        {"mixed case", "MagMom = 3\n", "3"},
        {"no tag", "ISPIN = 2\nMAGMOMS = 1\nMAG MOM = 1\n", std::nullopt},
        {"only in a comment", "! MAGMOM = 1\n", std::nullopt},
        {"empty file", "", std::nullopt},
        {"empty value", "MAGMOM =\n", ""},
    };
    // Continued lines are joined by one blank whatever stood around the break: "1 1 \" followed by
    // "  -1 -1\" and " 0" gives "1 1 -1 -1 0". The tag must match as a whole word in any letter
    // case, so MAGMOMS and MAG MOM are passed over.
    for (const auto& r : rows) EXPECT_EQ(velkorin::incar_magmom(r.bytes), r.value) << r.what;
}

TEST(SpeciesOptions, PotcarDatasetTitles) {
    struct row_ {
        const char* what;
        std::string bytes;
        // One entry per dataset, in file order. A title that is a single word gives an empty name
        // and not a missing entry, so the position in the list still tells which dataset is meant.
        std::vector<std::string> names;
    } rows[] = {
        {"two datasets",
         "  PAW_PBE Fe_pv 06Sep2000\n 14.0000000000000\n parameters from PSCTR are:\n End of Dataset\n"
         "  PAW_PBE O 08Apr2002\n 6.00000000000000\n End of Dataset\n",
         {"Fe_pv", "O"}},
        {"blank lines after End of Dataset, CR LF",
         " US Ga_d\r\n 13.0\r\n End of Dataset\r\n\r\n   \r\n PAW_GGA As 05Jan2001\r\n End of Dataset\r\n",
         {"Ga_d", "As"}},
        {"no trailing End of Dataset", " PAW_PBE Si 05Jan2001\n 4.0\n", {"Si"}},
        {"a title without a dataset name", "PAW_PBE\n End of Dataset\n", {""}},
        {"End of Dataset words inside a line do not count", " PAW_PBE H 15Jun2001\n x End of Dataset\n y\n", {"H"}},
        {"empty file", "", {}},
    };
    // The name is the second word of a title, and a title is the first line with text in the file
    // or after an "End of Dataset" line. " x End of Dataset" is not such a line, so the "y" after
    // it starts no dataset.
    for (const auto& r : rows) EXPECT_EQ(velkorin::potcar_dataset_names(r.bytes), r.names) << r.what;
}

TEST(SpeciesOptions, FilesOfASpeciesDirectory) {
    scratch_dir d;
    // The files are empty because listing and matching go by name and kind alone. The names cover
    // endings in either letter case, labels that begin other labels, and endings that belong to
    // neither list.
    for (const char* f : {"Si_ONCV_PBE-1.0.upf", "Si.UPF", "S.psp8", "Sn.upf", "Si", "Si.txt", "Ga.vwr", "Ga_d.blps",
                          "Ga.orb", "Gax.upf", "ga.upf", "O.upf.bak", "ti_pbe_v1.4.uspp.F.UPF", "N bad.upf",
                          "N\nLATTICE.upf", "N\tx.upf", "N\x7f.upf", "Fe\xc3\xa9.upf"})
        d.put(f, "");
    ::mkdir(d.file("O.upf").c_str(), 0755);                         // a directory is not a file
    ::symlink("Si.UPF", d.file("Cu.upf").c_str());                   // a link to a file counts
    ::symlink("missing", d.file("N.upf").c_str());                   // a dangling one does not
    velkorin::species_dir pp, orb;
    ASSERT_EQ(velkorin::list_species_dir(d.path, velkorin::pp_endings, pp), 0);
    ASSERT_EQ(velkorin::list_species_dir(d.path, velkorin::orb_endings, orb), 0);
    EXPECT_EQ(pp.path, d.path);
    // Names with a blank or a control byte are no candidates; UTF-8 bytes are printable.
    EXPECT_EQ(pp.files, (std::vector<std::string>{"Cu.upf", "Fe\xc3\xa9.upf", "Ga.vwr", "Ga_d.blps", "Gax.upf",
                                                  "S.psp8", "Si.UPF", "Si_ONCV_PBE-1.0.upf", "Sn.upf", "ga.upf",
                                                  "ti_pbe_v1.4.uspp.F.UPF"}));
    EXPECT_EQ(orb.files, (std::vector<std::string>{"Ga.orb"}));
    struct row_ {
        std::string_view label;
        std::vector<std::string_view> files;
    } rows[] = {
        {"Si", {"Si.UPF", "Si_ONCV_PBE-1.0.upf"}},
        {"S", {"S.psp8"}},
        {"s", {"S.psp8"}},  // and still not si.upf
        {"Ga", {"Ga.vwr", "Ga_d.blps", "ga.upf"}},
        {"ga", {"Ga.vwr", "Ga_d.blps", "ga.upf"}},
        {"Ti", {"ti_pbe_v1.4.uspp.F.UPF"}},
        {"O", {}},
        {"N", {}},
        {"X1", {}},
    };
    // The label must stand at the start of the name in any letter case, with no letter right after
    // it. S therefore takes S.psp8 but not Si.UPF, and Ga takes Ga_d.blps but not Gax.upf. O and N
    // find nothing, since their candidates were already left out of the listing.
    for (const auto& r : rows) EXPECT_EQ(velkorin::files_of_species(pp, r.label), r.files) << r.label;
}

}  // namespace

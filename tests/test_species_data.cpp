// The species options resolved against one input's species and atoms: the
// labels, files, masses and moments STRU gets, and every refusal (status 11)
// of options that do not fit the input.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support.hpp"
#include "textio/stops.hpp"
#include "velkorin/species/moments.hpp"
#include "velkorin/species/option_values.hpp"
#include "velkorin/species/species_data.hpp"

using namespace testing_support;
using velkorin::species_option;

namespace {

using label = std::array<char, 2>;

// One option with its value text, in the form add_species_option takes. The value is empty for
// --potcar, which the tables give without one. A row lists its options in the order they are
// applied.
struct given {
    species_option which;
    std::string value;
};

// Puts a comma before an element only when something has been written already, so an empty vector
// gives "" and the rows show an absent list as "masses= ". An empty first element would lose its
// comma: {"", "a"} gives "a".
std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : ",") + x;
    return s;
}

// The resolved data in one line, or the refusal's status and line.
std::string outcome(const std::vector<given>& options, const std::vector<label>& labels, std::int64_t atoms,
                    bool names_line, const std::optional<std::string>& potcar, const std::string& input = "POSCAR") {
    // Options are added one by one, in the row's order, and outside the try below: a refusal
    // thrown here would not become an outcome text but would leave this function and fail the
    // test.
    velkorin::species_options o;
    for (const auto& g : options) velkorin::add_species_option(o, g.which, g.value);
    velkorin::species_input in;
    in.labels = labels;
    in.atoms = atoms;
    in.names_line = names_line;
    in.input_name = input;
    in.potcar = potcar;
    // Only textio::refusal is turned into text. Another exception, such as one for memory, passes
    // through and fails the test instead of being compared with a wanted line.
    try {
        const velkorin::species_data d = velkorin::resolve_species(o, in);
        std::string s = "labels=";
        // A label is two characters without a terminator, so its length is passed explicitly. The
        // bar after it makes the padding visible: oxygen comes out as "O |", and a label that lost
        // its blank would differ.
        for (const label& l : d.labels) s += std::string(l.data(), 2) + "|";
        // Masses are joined as the text they are held in, not as numbers, so a row can check that
        // --mass X2=2.5e1 keeps its spelling.
        s += " masses=" + joined(d.masses) + " pp=" + joined(d.pp_files) + " orb=" + joined(d.orbitals) + " moments=";
        // Each run is written as count*value, which shows that equal neighbours are not merged:
        // "2*1.0 -1.0" gives "2*1;1*-1;", while "0 0 1" gives "1*0;1*0;1*1;".
        for (const auto& r : d.moments) {
            // put_shortest returns the end of what it wrote and the text is taken between the two
            // pointers, so the buffer needs no terminator. It must hold shortest_max characters
            // for the longest value.
            char buf[velkorin::shortest_max];
            s += std::to_string(r.count) + "*" + std::string(buf, velkorin::put_shortest(buf, r.value)) + ";";
        }
        return s + (d.noncollinear ? " noncollinear" : "");
    } catch (const textio::refusal& r) {
        // The status goes in front of the line, so every wanted refusal beginning with "11:"
        // checks both at once.
        return std::to_string(r.status) + ":" + r.line;
    }
}

// A one-letter element carries a blank as its second character, as the labels in the input do.
const std::vector<label> si_o = {{'S', 'i'}, {'O', ' '}};
// Labels that are no elements: the built-in masses have no entry for them, and in the label tests
// their presence in the result shows that the input's own labels were kept.
const std::vector<label> x1_x2 = {{'X', '1'}, {'X', '2'}};

TEST(SpeciesData, FilesAndMasses) {
    scratch_dir d;
    std::filesystem::create_directories(d.file("pp"));
    std::filesystem::create_directories(d.file("orb"));
    // The files are empty because only their names matter here. Si_ONCV_PBE-1.0.upf must not match
    // S, Ga.upf and Ga_d.upf both match Ga and so are ambiguous, and O.orb.txt does not count as
    // an orbital file, which leaves O without one.
    for (const char* f : {"pp/Si_ONCV_PBE-1.0.upf", "pp/O.upf", "pp/Ga.upf", "pp/Ga_d.upf", "pp/S.upf", "orb/Si_gga_8au.orb", "orb/O.orb.txt"})
        d.put(f, "");
    // The directories are kept as strings because the refusals quote them, so the wanted lines are
    // built from the same text.
    const std::string pp = d.file("pp"), orb = d.file("orb");
    const std::vector<label> ga = {{'G', 'a'}}, n = {{'N', ' '}}, s = {{'S', ' '}};
    struct row_ {
        const char* what;
        std::vector<given> options;
        std::vector<label> labels;
        std::string want;
    } rows[] = {
        {"no options", {}, si_o, "labels=Si|O | masses= pp= orb= moments="},
        {"--pp for each", {{species_option::pp, "Si=a.upf"}, {species_option::pp, "O=../b.UPF"}}, si_o,
         "labels=Si|O | masses= pp=a.upf,../b.UPF orb= moments="},
        {"--pp naming no species is ignored", {{species_option::pp, "Fe=Fe.upf"}}, si_o,
         "labels=Si|O | masses= pp= orb= moments="},
        {"--pp for some species only", {{species_option::pp, "Si=a.upf"}}, si_o,
         "11:   ERROR: no pseudopotential file for species O. Stop!!!"},
        {"--pp-dir", {{species_option::pp_dir, pp}}, si_o,
         "labels=Si|O | masses= pp=Si_ONCV_PBE-1.0.upf,O.upf orb= moments="},
        {"--pp-dir: S is not Si", {{species_option::pp_dir, pp}}, s, "labels=S | masses= pp=S.upf orb= moments="},
        {"--pp-dir without the species' file", {{species_option::pp_dir, pp}}, n,
         "11:   ERROR: no pseudopotential file for species N in " + pp + ". Stop!!!"},
        {"--pp-dir with two files of the species", {{species_option::pp_dir, pp}}, ga,
         "11:   ERROR: 2 pseudopotential files for species Ga in " + pp + ": Ga.upf Ga_d.upf. Stop!!!"},
        {"--pp settles what --pp-dir cannot", {{species_option::pp_dir, pp}, {species_option::pp, "Ga=Ga_d.upf"}}, ga,
         "labels=Ga| masses= pp=Ga_d.upf orb= moments="},
        {"--orb-dir", {{species_option::orb_dir, orb}, {species_option::orb, "O=O.orb"}}, si_o,
         "labels=Si|O | masses= pp= orb=Si_gga_8au.orb,O.orb moments="},
        {"--orb-dir without the species' file", {{species_option::orb_dir, orb}}, si_o,
         "11:   ERROR: no orbital file for species O in " + orb + ". Stop!!!"},
        {"--orb for some species only", {{species_option::orb, "O=O.orb"}}, si_o,
         "11:   ERROR: no orbital file for species Si. Stop!!!"},
        {"--orb naming no species is ignored", {{species_option::orb, "Fe=Fe.orb"}}, si_o,
         "labels=Si|O | masses= pp= orb= moments="},
        {"--mass auto", {{species_option::mass, "auto"}}, si_o, "labels=Si|O | masses=28.085,15.999 pp= orb= moments="},
        {"--mass auto, a label that is no element", {{species_option::mass, "auto"}}, x1_x2,
         "11:   ERROR: no mass for species X1 (give --mass X1=VALUE). Stop!!!"},
        {"--mass LABEL=VALUE before the table",
         {{species_option::mass, "auto"}, {species_option::mass, "X2=2.5e1"}, {species_option::mass, "X1=1.0"}}, x1_x2,
         "labels=X1|X2| masses=1.0,2.5e1 pp= orb= moments="},
        {"--mass for some species only", {{species_option::mass, "Si=28.0855"}}, si_o,
         "11:   ERROR: no mass for species O (give --mass O=VALUE). Stop!!!"},
        {"--mass naming no species is ignored", {{species_option::mass, "Fe=55.8"}}, si_o,
         "labels=Si|O | masses= pp= orb= moments="},
        {"everything at once",
         {{species_option::pp_dir, pp}, {species_option::orb_dir, orb}, {species_option::orb, "O=O.orb"},
          {species_option::mass, "auto"}},
         si_o, "labels=Si|O | masses=28.085,15.999 pp=Si_ONCV_PBE-1.0.upf,O.upf orb=Si_gga_8au.orb,O.orb moments="},
    };
    // Both labels and files are settled without a POTCAR here: no row gives --potcar, and
    // names_line is true throughout.
    for (const auto& r : rows) EXPECT_EQ(outcome(r.options, r.labels, 2, true, "POTCAR"), r.want) << r.what;
}

// Where labels come from and which source wins: --elements over both a names line and POTCAR, a
// names line over --potcar. Rows where POTCAR must stay unread point at a path that does not
// exist, so reading it would turn the wanted labels into a refusal.
TEST(SpeciesData, Labels) {
    scratch_dir d;
    for (const char* sub : {"three", "odd", "short"}) std::filesystem::create_directories(d.file(sub));
    // The label is the second word of a dataset's first line, up to the underscore: "PAW_PBE Fe_pv
    // 06Sep2000" gives Fe. The number lines within a dataset must not be taken for titles; the
    // next title follows "End of Dataset".
    d.put("POTCAR", "  PAW_PBE Fe_pv 06Sep2000\n 14.0\n End of Dataset\n  PAW_PBE O 08Apr2002\n 6.0\n End of Dataset\n");
    d.put("three/POTCAR", " PAW_PBE Fe_pv\n End of Dataset\n PAW_PBE O\n End of Dataset\n PAW_PBE H\n End of Dataset\n");
    // Xq has the shape of a label but is no element, so the second dataset is refused with its
    // whole name, Xq_sv, quoted.
    d.put("odd/POTCAR", " PAW_PBE Fe_pv\n End of Dataset\n PAW_PBE Xq_sv\n End of Dataset\n");
    // The second title has one word only, so the name quoted in the refusal is empty.
    d.put("short/POTCAR", " PAW_PBE Fe_pv\n End of Dataset\n PAW\n End of Dataset\n");
    const std::string potcar = d.file("POTCAR");
    struct row_ {
        const char* what;
        std::vector<given> options;
        // Says whether the input named its species itself. With true, --potcar changes nothing and
        // X1 and X2 remain.
        bool names_line;
        // No value means that there is no path to try, which is refused with a different line from
        // a path that cannot be opened.
        std::optional<std::string> potcar;
        std::string want;
    } rows[] = {
        {"--elements", {{species_option::elements, "Fe,O"}}, false, potcar, "labels=Fe|O | masses= pp= orb= moments="},
        {"--elements replaces a names line", {{species_option::elements, "Fe,O"}}, true, potcar,
         "labels=Fe|O | masses= pp= orb= moments="},
        {"--elements, one label short", {{species_option::elements, "Fe"}}, false, potcar,
         "11:   ERROR: --elements gives 1 label for 2 species. Stop!!!"},
        {"--elements, one label too many", {{species_option::elements, "Fe,O,H"}}, true, potcar,
         "11:   ERROR: --elements gives 3 labels for 2 species. Stop!!!"},
        {"--potcar", {{species_option::potcar, ""}}, false, potcar, "labels=Fe|O | masses= pp= orb= moments="},
        {"--potcar, then the other options see its labels",
         {{species_option::potcar, ""}, {species_option::mass, "auto"}, {species_option::pp, "Fe=Fe.upf"},
          {species_option::pp, "O=O.upf"}},
         false, potcar, "labels=Fe|O | masses=55.845,15.999 pp=Fe.upf,O.upf orb= moments="},
        {"--potcar with a names line: POTCAR is not read", {{species_option::potcar, ""}}, true, d.file("none/POTCAR"),
         "labels=X1|X2| masses= pp= orb= moments="},
        {"--elements before --potcar: POTCAR is not read",
         {{species_option::potcar, ""}, {species_option::elements, "Si,C"}}, false, d.file("none/POTCAR"),
         "labels=Si|C | masses= pp= orb= moments="},
        {"--potcar, no POTCAR", {{species_option::potcar, ""}}, false, d.file("none/POTCAR"),
         "11:   ERROR: " + d.file("none/POTCAR") + " cannot be read: No such file or directory. Stop!!!"},
        {"--potcar, POTCAR a directory", {{species_option::potcar, ""}}, false, d.file("three"),
         "11:   ERROR: " + d.file("three") + " cannot be read: not a regular file. Stop!!!"},
        {"--potcar, one dataset too many", {{species_option::potcar, ""}}, false, d.file("three/POTCAR"),
         "11:   ERROR: " + d.file("three/POTCAR") + " holds 3 species but runs/a/CONTCAR counts 2. Stop!!!"},
        {"--potcar, a dataset that names no element", {{species_option::potcar, ""}}, false, d.file("odd/POTCAR"),
         "11:   ERROR: " + d.file("odd/POTCAR") + " dataset 2 names no element ('Xq_sv'). Stop!!!"},
        {"--potcar, a title without a dataset name", {{species_option::potcar, ""}}, false, d.file("short/POTCAR"),
         "11:   ERROR: " + d.file("short/POTCAR") + " dataset 2 names no element (''). Stop!!!"},
        {"--potcar, standard input has no POTCAR beside it", {{species_option::potcar, ""}}, false, std::nullopt,
         "11:   ERROR: no POTCAR beside runs/a/CONTCAR. Stop!!!"},
    };
    // The input name differs from the usual POSCAR so that the refusals can be seen to quote it.
    // The two labels passed make the species count 2, against which --elements and the POTCAR
    // datasets are counted.
    for (const auto& r : rows)
        EXPECT_EQ(outcome(r.options, x1_x2, 2, r.names_line, r.potcar, "runs/a/CONTCAR"), r.want) << r.what;
}

// The number of values, with repeats expanded, must be the atom count or three times it; the
// latter makes the result noncollinear. For three atoms, "0 0 1 0 0 -1 3*0.5" is 6 + 3 = 9 values
// and passes, while "2*1" is 2 and is refused.
TEST(SpeciesData, Moments) {
    struct row_ {
        const char* list;
        std::string want;
    } rows[] = {
        {"2*1.0 -1.0", "labels=Si|O | masses= pp= orb= moments=2*1;1*-1;"},
        {"0 0 1 0 0 -1 3*0.5", "labels=Si|O | masses= pp= orb= moments=1*0;1*0;1*1;1*0;1*0;1*-1;3*0.5; noncollinear"},
        {"1 1 1 1", "11:   ERROR: --magmom gives 4 values for 3 atoms (3 or 9 expected). Stop!!!"},
        {"2*1", "11:   ERROR: --magmom gives 2 values for 3 atoms (3 or 9 expected). Stop!!!"},
        {"1", "11:   ERROR: --magmom gives 1 value for 3 atoms (3 or 9 expected). Stop!!!"},
    };
    // Three atoms: 3 values, or 9 (three per atom).
    for (const auto& r : rows) EXPECT_EQ(outcome({{species_option::magmom, r.list}}, si_o, 3, true, "POTCAR"), r.want) << r.list;
    // One atom takes 1 or 3 values, so 2 is refused even though there are two species: the count
    // follows the atoms, not the labels. The line also checks the singular "1 atom".
    EXPECT_EQ(outcome({{species_option::magmom, "1 1"}}, si_o, 1, true, "POTCAR"),
              "11:   ERROR: --magmom gives 2 values for 1 atom (1 or 3 expected). Stop!!!");
    // Moments read from a file go through the same count check, but the refusal names MAGMOM and
    // the file instead of --magmom.
    scratch_dir d;
    d.put("INCAR", "MAGMOM = 1 2\n");
    EXPECT_EQ(outcome({{species_option::incar, d.file("INCAR")}}, si_o, 3, true, "POTCAR"),
              "11:   ERROR: MAGMOM of " + d.file("INCAR") + " gives 2 values for 3 atoms (3 or 9 expected). Stop!!!");
}

}  // namespace

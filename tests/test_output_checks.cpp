// Outputs that are files the run reads, whole processes: every form in which
// an input's output or the report is an input, POTCAR, the --incar file or the
// list is a usage error before anything is read, and leaves every file as it
// was; the forms next to them that are sound still convert.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "support.hpp"
#include "velkorin/cli/command_texts.hpp"

using namespace testing_support;

namespace {

// Runs the program on small prepared directories to pin which outputs are refused because they
// coincide with a file the run reads or with another output. Each row lists the items to create,
// the arguments and the expected result; make builds the directory and run_velkorin runs the
// program in it. For refused rows a snapshot taken before the run must equal one taken after it,
// and standard error must be the usage text for the row's line. The second test takes neighbouring
// forms through the same steps and compares the files they write.
const std::string gan = example_file("gan", "POSCAR");
const std::string gan_stru = example_file("gan", "STRU");
// Differs from what a conversion writes, so an overwritten STRU shows up in the snapshot.
const std::string old_stru = "STRU of an earlier run\n";
const std::string potcar = " PAW_PBE Ga_d 06Sep2000\n End of Dataset\n PAW_PBE N 08Apr2002\n End of Dataset\n";

// What the scratch directory holds before a run: a file, a directory, a link.
struct item {
    // The kind decides how value is read. A symlink's target is stored as given and so resolves
    // from the link's own directory: a/STRU with value POSCAR points to a/POSCAR. A hardlink's
    // value is a name relative to the scratch directory, and a dir ignores it.
    enum kind { file, dir, symlink, hardlink } k;
    std::string name;
    std::string value;  // the bytes, the link's target or the existing name
};

// Items are made in the order listed, so a hard link has to come after the file it names; a
// symlink's target need not exist yet. A failed ASSERT leaves only this function, and the calling
// test goes on.
void make(const scratch_dir& d, const std::vector<item>& items) {
    for (const item& i : items) {
        // Creates the parent directories first: a/POSCAR needs a. A name without a slash sits
        // directly in the scratch directory.
        if (const auto slash = i.name.rfind('/'); slash != std::string::npos)
            std::filesystem::create_directories(d.file(i.name.substr(0, slash)));
        if (i.k == item::file) d.put(i.name, i.value);
        if (i.k == item::dir) std::filesystem::create_directories(d.file(i.name));
        if (i.k == item::symlink) {
            ASSERT_EQ(::symlink(i.value.c_str(), d.file(i.name).c_str()), 0) << i.name;
        }
        if (i.k == item::hardlink) {
            ASSERT_EQ(::link(d.file(i.value).c_str(), d.file(i.name).c_str()), 0) << i.name;
        }
    }
}

// Every name under the directory with its bytes (a link: its target), so that
// "as it was" covers files made, removed or changed.
std::map<std::string, std::string> snapshot(const scratch_dir& d) {
    std::map<std::string, std::string> all;
    // The iterator does not descend through directory links by default, so with b linked to a the
    // files of a are listed once and b appears only as a link.
    for (const auto& e : std::filesystem::recursive_directory_iterator(d.path)) {
        const std::string name = std::filesystem::relative(e.path(), d.path).string();
        // Asked before is_regular_file, which follows links: a STRU linked to POSCAR would
        // otherwise be recorded as an ordinary file, and its replacement by a copy would go
        // unnoticed.
        if (e.is_symlink()) {
            all[name] = "-> " + std::filesystem::read_symlink(e.path()).string();
        } else if (e.is_regular_file()) {
            all[name] = *d.get(name);
        } else {
            all[name] = "<dir>";
        }
    }
    // The map is ordered by name, so two snapshots compare equal whatever order the directory was
    // walked in.
    return all;
}

const std::vector<item> run_a = {{item::file, "a/POSCAR", gan}};

// One refused run. The line quotes names as the run spells them, so a path through a link keeps
// the link's name: 'b/CONTCAR' is the input 'a/CONTCAR'.
struct refused_row {
    const char* what;
    std::vector<item> before;
    std::vector<std::string> args;
    std::string stdin_file;  // in the scratch directory; "" for /dev/null
    std::string line;        // the usage error's line
};

// The rows cover different ways two names can meet. Links and a redirected standard input need the
// files themselves compared, since the names differ. The rows marked "not there yet" have no
// output file to compare, so the names must be enough. With inputs b and a both in conflict, the
// line tells of b, because it was given first.
const std::vector<refused_row> refused = {
    // An input's output is an input.
    {"--name POSCAR", run_a, {"--name", "POSCAR", "a"}, "", "'a/POSCAR' is the input 'a/POSCAR'"},
    {"-o the input", run_a, {"-o", "a/POSCAR", "a/POSCAR"}, "", "'a/POSCAR' is the input 'a/POSCAR'"},
    {"-o the input through a linked directory", {{item::file, "a/CONTCAR", gan}, {item::symlink, "b", "a"}},
     {"-o", "b/CONTCAR", "a/CONTCAR"}, "", "'b/CONTCAR' is the input 'a/CONTCAR'"},
    {"STRU hard-linked to POSCAR", {{item::file, "a/POSCAR", gan}, {item::hardlink, "a/STRU", "a/POSCAR"}}, {"a"}, "",
     "'a/STRU' is the input 'a/POSCAR'"},
    {"STRU a link to POSCAR", {{item::file, "a/POSCAR", gan}, {item::symlink, "a/STRU", "POSCAR"}}, {"a"}, "",
     "'a/STRU' is the input 'a/POSCAR'"},
    {"no arguments, STRU hard-linked to POSCAR", {{item::file, "POSCAR", gan}, {item::hardlink, "STRU", "POSCAR"}}, {},
     "", "'STRU' is the input 'POSCAR'"},
    {"standard input is the output file", {{item::file, "POSCAR", gan}}, {"-", "-o", "POSCAR"}, "POSCAR",
     "'POSCAR' is the input 'standard input'"},
    {"--check too", run_a, {"--check", "--name", "POSCAR", "a"}, "", "'a/POSCAR' is the input 'a/POSCAR'"},
    {"the first of several in input order", {{item::file, "a/POSCAR", gan}, {item::file, "b/POSCAR", gan}},
     {"b", "a", "--name", "POSCAR"}, "", "'b/POSCAR' is the input 'b/POSCAR'"},
    // An input's output is a file read beside it.
    {"--potcar, POTCAR the output", {{item::file, "a/POSCAR", gan}, {item::file, "a/POTCAR", potcar}},
     {"--potcar", "--name", "POTCAR", "a"}, "", "'a/POTCAR' is the file 'a/POTCAR' this run reads"},
    {"--potcar, POTCAR not there yet", run_a, {"--potcar", "--name", "POTCAR", "a"}, "",
     "'a/POTCAR' is the file 'a/POTCAR' this run reads"},
    {"the --incar file", {{item::file, "a/POSCAR", gan}, {item::file, "INCAR", "MAGMOM = 3*1\n"}},
     {"--incar", "INCAR", "-o", "INCAR", "a"}, "", "'INCAR' is the file 'INCAR' this run reads"},
    {"the list", {{item::file, "a/POSCAR", gan}, {item::file, "list", "a\n"}}, {"--files-from", "list", "-o", "list"},
     "", "'list' is the file 'list' this run reads"},
    // The report is an input, an output or a file the run reads.
    {"report the input", run_a, {"--report", "a/POSCAR", "a"}, "", "the report 'a/POSCAR' is the input 'a/POSCAR'"},
    {"report the input, --check", run_a, {"--check", "--report", "a/POSCAR", "a"}, "",
     "the report 'a/POSCAR' is the input 'a/POSCAR'"},
    {"report the output, not there yet", run_a, {"--report", "a/STRU", "a"}, "",
     "the report 'a/STRU' is the output 'a/STRU'"},
    {"report the output, an earlier STRU", {{item::file, "a/POSCAR", gan}, {item::file, "a/STRU", old_stru}},
     {"--report", "./a/STRU", "a"}, "", "the report './a/STRU' is the output 'a/STRU'"},
    {"report the list", {{item::file, "a/POSCAR", gan}, {item::file, "list", "a\n"}},
     {"--files-from", "list", "--report", "list"}, "", "the report 'list' is the file 'list' this run reads"},
    {"report the POTCAR", {{item::file, "a/POSCAR", gan}, {item::file, "a/POTCAR", potcar}},
     {"--potcar", "--report", "a/POTCAR", "a"}, "", "the report 'a/POTCAR' is the file 'a/POTCAR' this run reads"},
    {"report on standard output with STRU", run_a, {"--report", "-", "-o", "-", "a"}, "",
     "the report '-' is the output '-'"},
    {"report on standard output with input -", {{item::file, "POSCAR", gan}}, {"--report", "-", "-"}, "POSCAR",
     "the report '-' is the output '-'"},
};

TEST(OutputChecks, AnOutputThatIsAFileTheRunReadsIsAUsageErrorAndNothingChanges) {
    for (const refused_row& r : refused) {
        scratch_dir d;
        make(d, r.before);
        // Taken after make, so the links and earlier outputs of the row belong to the state that
        // has to survive.
        const auto before = snapshot(d);
        // Standard input is opened from the row's file, which is how POSCAR can be both the input
        // "-" and the -o file without being named twice.
        const run_result res =
            run_velkorin(d.path, r.args, {}, r.stdin_file.empty() ? "/dev/null" : d.file(r.stdin_file));
        EXPECT_EQ(res.status, 8) << r.what;
        // Standard output stays empty even in the rows that direct the report or the STRU there,
        // because the refusal comes before either is written.
        EXPECT_EQ(res.out, "") << r.what;
        EXPECT_EQ(res.err, usage_text(r.line)) << r.what;
        // Compares names, bytes and link targets, so a file created by the refused run fails here
        // as well as a changed one.
        EXPECT_EQ(snapshot(d), before) << r.what;
    }
}

// Each row sits one step from a refused one: --potcar is fine once --name no longer gives POTCAR,
// and --report - is fine while the STRU goes to a file.
TEST(OutputChecks, SoundFormsBesideThemStillConvert) {
    const struct {
        const char* what;
        std::vector<item> before;
        std::vector<std::string> args;
        std::string out;                           // standard output, whole
        // Only the names listed here are checked; other files in the directory are not compared.
        std::map<std::string, std::string> after;  // files written
    } rows[] = {
        {"-o an existing directory writes STRU in it", {{item::file, "a/POSCAR", gan}, {item::dir, "out", ""}},
         {"-o", "out", "a"}, "", {{"out/STRU", gan_stru}}},
        {"-o a directory with its slash, input -", {{item::file, "POSCAR", gan}, {item::dir, "out", ""}},
         {"-", "-o", "out/"}, "", {{"out/STRU", gan_stru}}},
        {"--report - with STRU in a file", run_a, {"--report", "-", "a"},
         "{\"input\": \"a\", \"output\": \"a/STRU\", \"status\": 0, \"message\": \"\", \"labels_from\": \"names line\"}\n", {{"a/STRU", gan_stru}}},
        {"--potcar with another --name", {{item::file, "a/POSCAR", gan}, {item::file, "a/POTCAR", potcar}},
         {"--potcar", "--name", "STRU_b", "a"}, "", {{"a/STRU_b", gan_stru}}},
        {"a report beside the input", run_a, {"--report", "a/report.json", "a"}, "",
         {{"a/STRU", gan_stru},
          {"a/report.json", "{\"input\": \"a\", \"output\": \"a/STRU\", \"status\": 0, \"message\": \"\", \"labels_from\": \"names line\"}\n"}}},
    };
    for (const auto& r : rows) {
        scratch_dir d;
        make(d, r.before);
        // Only the row with input "-" puts a POSCAR at the top of the directory, the others keep
        // theirs in a, so its presence tells which rows need standard input.
        const bool piped = d.get("POSCAR").has_value();  // input - reads it
        const run_result res = run_velkorin(d.path, r.args, {}, piped ? d.file("POSCAR") : "/dev/null");
        EXPECT_EQ(res.status, 0) << r.what << ": " << res.err;
        EXPECT_EQ(res.out, r.out) << r.what;
        // The optional is compared without being dereferenced, so a file that was not written is
        // reported as a mismatch under its name.
        for (const auto& [name, bytes] : r.after) EXPECT_EQ(d.get(name), bytes) << r.what << ": " << name;
    }
}

}  // namespace

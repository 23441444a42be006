// The command line as a user meets it, whole processes: a table of command
// lines over the files present (status, standard output, standard error, the
// files there afterwards), batches with every kind of
// failure and their report, state that never passes between inputs, and an
// interrupted batch.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support.hpp"
#include "velkorin/cli/command_texts.hpp"
#include "velkorin/cli/help.hpp"
#include "velkorin/version.hpp"

using namespace testing_support;

namespace {

// The input and the exact output expected for it. Tests put gan under many names and compare what
// is written with gan_stru byte for byte, so the two example files have to change together.
const std::string gan = example_file("gan", "POSCAR");
const std::string gan_stru = example_file("gan", "STRU");
// Well formed on every line, but its three lattice vectors are all zero, so the run stops at the
// lattice check with status 2 and not at a parsing error.
const std::string bad_lattice = "x\n1.0\n0 0 0\n0 0 0\n0 0 0\nSi\n1\nDirect\n0 0 0\n";
// The unit cube passes the lattice check, which lets the run get as far as the count of 0 for Si
// and end with status 6.
const std::string no_atoms = "t\n1.0\n1 0 0\n0 1 0\n0 0 1\nSi\n0\nDirect\n";
// The three leading spaces appear only in the run without arguments, which prints this line on
// standard output. For a named input the expected line is on standard error, prefixed with the
// input and without those spaces.
const std::string lattice_line = "   ERROR in lattice cell. Stop!!!";
// Differs from gan_stru, so a run that replaced an output it had to leave alone shows up in the
// comparison.
const std::string old_stru = "STRU of an earlier run\n";

// Built from gan at start-up, so it must stay below it: namespace variables of one source file are
// initialised in the order they are written. Rows also cut pieces out of it to make damaged
// archives.
const std::string gan_gz = gzipped(gan);

// One run of the program and everything it must leave behind. Rows are filled by position, so a
// field added or moved in the middle shifts the meaning of the values after it in every row.
struct row {
    const char* what;
    std::vector<std::string> args;
    // Keys are paths relative to the run's directory and may contain subdirectories, as in
    // "runs/a/CONTCAR".
    std::map<std::string, std::string> files;  // before the run
    // Always delivered through a file, so "" gives the program an immediate end of file; the row
    // "standard input, empty" depends on that and expects status 24.
    std::string stdin_text;                     // standard input ("" for none)
    int status;
    std::string out;                            // standard output, whole
    // The placeholder is needed because the scratch directory's path is known only once the test
    // runs.
    std::string err;                            // standard error, whole; {dir} is the run's directory
    // Only the files named here are compared. A file the run should not have created goes
    // unnoticed unless the row lists it in absent.
    std::map<std::string, std::string> after;   // files and their bytes afterwards ("?" for any bytes)
    std::vector<std::string> absent;            // files that must not exist afterwards
};

// Taken from the program's own library, so the help rows check that the whole text reaches
// standard output with status 0, and not how it is worded.
const std::string help_text(velkorin::help_text());
const std::string version_line = "velkorin " + std::string(velkorin::version) + "\n";
// Has no newline of its own; usage() adds one after the message and one after this hint.
const std::string hint_line = std::string(velkorin::texts::usage_hint);

// A usage error's standard error: its line, then the hint.
std::string usage(const std::string& line) { return line + "\n" + hint_line + "\n"; }

// Uses the constants above, so it has to be defined after them. The statuses expected here are
// those of single inputs, for example 1 for a missing file, 2 for a refused lattice and 8 for a
// usage error; a batch with failures ends with 10 instead, as the later tests show.
const std::vector<row> rows = {
    // No arguments: every byte as it has always been.
    {"no arguments", {}, {{"POSCAR", gan}}, "", 0, "", "", {{"STRU", gan_stru}}, {}},
    {"no arguments, no POSCAR", {}, {{"STRU", old_stru}}, "", 1, "Error: file = POSCAR is not found, ABORTING!\n", "",
     {{"STRU", old_stru}}, {}},
    {"no arguments, refused", {}, {{"POSCAR", bad_lattice}}, "", 2, lattice_line + "\n", "", {}, {"STRU"}},
    // Help and version: nothing read or written.
    {"help", {"--help"}, {{"POSCAR", gan}}, "", 0, help_text, "", {}, {"STRU"}},
    {"help short, with inputs", {"run1", "-h"}, {{"POSCAR", gan}}, "", 0, help_text, "", {}, {"STRU", "run1"}},
    {"version", {"--version"}, {{"POSCAR", gan}}, "", 0, version_line, "", {}, {"STRU"}},
    // Other names and places; a named input's failure is told on standard
    // error, in lines that name it as given.
    {"a file", {"runs/a/CONTCAR"}, {{"runs/a/CONTCAR", gan}}, "", 0, "", "", {{"runs/a/STRU", gan_stru}}, {"STRU"}},
    {"a directory", {"run1/"}, {{"run1/POSCAR", gan}}, "", 0, "", "", {{"run1/STRU", gan_stru}}, {"STRU"}},
    {"a directory without POSCAR", {"run1"}, {{"run1/CONTCAR", gan}}, "", 1, "",
     "run1: Error: file = run1/POSCAR is not found, ABORTING!\n", {}, {"run1/STRU"}},
    {"a directory, no atoms", {"run1/"}, {{"run1/POSCAR", no_atoms}}, "", 6, "",
     "run1/: ERROR: no atoms in run1/POSCAR. Stop!!!\n", {}, {"run1/STRU"}},
    {"standard input, no atoms", {"-"}, {}, no_atoms, 6, "",
     "standard input: ERROR: no atoms in standard input. Stop!!!\n", {}, {"STRU"}},
    {"a missing file", {"runs/CONTCAR"}, {}, "", 1, "", "runs/CONTCAR: Error: file = runs/CONTCAR is not found, ABORTING!\n",
     {}, {"runs/STRU", "STRU"}},
    {"--name", {"--name", "STRU_relaxed", "CONTCAR"}, {{"CONTCAR", gan}}, "", 0, "", "", {{"STRU_relaxed", gan_stru}},
     {"STRU"}},
    {"-o a file", {"CONTCAR", "-o", "out/x.stru"}, {{"CONTCAR", gan}, {"out/keep", ""}}, "", 0, "", "",
     {{"out/x.stru", gan_stru}}, {"STRU"}},
    {"-o with no input", {"-o", "x.stru"}, {{"POSCAR", gan}}, "", 0, "", "", {{"x.stru", gan_stru}}, {"STRU"}},
    {"-o a full device", {"CONTCAR", "-o", "/dev/full"}, {{"CONTCAR", gan}}, "", 38, "",
     "CONTCAR: forrtl: No space left on device\n"
     "CONTCAR: forrtl: severe (38): error during write, unit 11, file /dev/full\n",
     {}, {"STRU"}},
    // Standard output: nothing there unless the conversion succeeds.
    {"-o -", {"-o", "-", "CONTCAR"}, {{"CONTCAR", gan}}, "", 0, gan_stru, "", {}, {"STRU"}},
    {"-o -, refused", {"-o", "-", "CONTCAR"}, {{"CONTCAR", bad_lattice}}, "", 2, "",
     "CONTCAR: ERROR in lattice cell. Stop!!!\n", {}, {"STRU"}},
    {"-o -, missing", {"-o-"}, {}, "", 1, "", "Error: file = POSCAR is not found, ABORTING!\n", {}, {"STRU"}},
    {"-o -, unreadable values", {"-o", "-", "P"}, {{"P", "t\n1.0\n1 0 0\n0 1 0\n0 0 1\nSi\n1\nDirect\nx y z\n"}}, "",
     59, "",
     "P: forrtl: severe (59): list-directed I/O syntax error, unit 2, file {dir}/P\n"
     "P: line 9, the position of atom 1 of 1: cannot read 'x' as a coordinate\n",
     {}, {"STRU"}},
    {"standard input", {"-"}, {}, gan, 0, gan_stru, "", {}, {"STRU"}},
    {"standard input, refused", {"-"}, {}, bad_lattice, 2, "", "standard input: ERROR in lattice cell. Stop!!!\n", {},
     {"STRU"}},
    {"standard input to a file", {"-", "-o", "s"}, {}, gan, 0, "", "", {{"s", gan_stru}}, {"STRU"}},
    {"standard input, empty", {"-"}, {}, "", 24, "",
     "standard input: forrtl: severe (24): end-of-file during read, unit 2, file standard input\n"
     "standard input: line 1, the title: the file is empty\n",
     {}, {"STRU"}},
    // Gzipped inputs.
    {"gzipped", {"CONTCAR.gz"}, {{"CONTCAR.gz", gan_gz}}, "", 0, "", "", {{"STRU", gan_stru}}, {}},
    {"gzipped on standard input", {"-"}, {}, gan_gz, 0, gan_stru, "", {}, {"STRU"}},
    {"gzipped, cut short", {"CONTCAR.gz"}, {{"CONTCAR.gz", gan_gz.substr(0, gan_gz.size() - 6)}, {"STRU", old_stru}},
     "", 39, "",
     "CONTCAR.gz: forrtl: Bad message\n"
     "CONTCAR.gz: forrtl: severe (39): error during read, unit 2, file {dir}/CONTCAR.gz\n",
     {{"STRU", old_stru}}, {}},
    {"gzipped, damaged", {"-o", "-", "c.gz"}, {{"c.gz", gan_gz.substr(0, 12) + std::string(20, 'x')}}, "", 39, "",
     "c.gz: forrtl: Bad message\nc.gz: forrtl: severe (39): error during read, unit 2, file {dir}/c.gz\n", {},
     {"STRU"}},
    {"gzipped, refused", {"c.gz"}, {{"c.gz", gzipped(bad_lattice)}}, "", 2, "", "c.gz: ERROR in lattice cell. Stop!!!\n",
     {}, {"STRU"}},
    // --check and -n.
    {"--check", {"--check", "CONTCAR"}, {{"CONTCAR", gan}}, "", 0, "", "", {}, {"STRU"}},
    {"--check, refused", {"--check", "CONTCAR"}, {{"CONTCAR", bad_lattice}}, "", 2, "",
     "CONTCAR: ERROR in lattice cell. Stop!!!\n", {}, {"STRU"}},
    {"-n, output there", {"-n", "CONTCAR"}, {{"CONTCAR", gan}, {"STRU", old_stru}}, "", 0, "",
     "CONTCAR: skipped, 'STRU' exists\n", {{"STRU", old_stru}}, {}},
    {"-n, output not there", {"--no-clobber", "CONTCAR"}, {{"CONTCAR", gan}}, "", 0, "", "", {{"STRU", gan_stru}}, {}},
    // Usage errors: nothing read or written.
    {"unknown option", {"--bogus"}, {{"POSCAR", gan}}, "", 8, "", usage("velkorin: unknown option '--bogus'"), {},
     {"STRU"}},
    {"-j 0", {"-j", "0", "a", "b"}, {{"a/POSCAR", gan}, {"b/POSCAR", gan}}, "", 8, "",
     usage("velkorin: -j needs a whole number from 1, not '0'"), {}, {"a/STRU", "b/STRU"}},
    {"-o with two inputs", {"-o", "x", "a", "b"}, {{"a/POSCAR", gan}, {"b/POSCAR", gan}}, "", 8, "",
     usage("velkorin: -o takes one input, not 2"), {}, {"a/STRU", "b/STRU", "x"}},
    {"two inputs, one output", {"a", "./a/CONTCAR"}, {{"a/POSCAR", gan}, {"a/CONTCAR", gan}}, "", 8, "",
     usage("velkorin: 'a' and './a/CONTCAR' would both write './a/STRU'"), {}, {"a/STRU"}},
    {"standard input twice", {"-", "--files-from", "-"}, {}, "a\n", 8, "",
     usage("velkorin: '-' and '--files-from -' both read standard input"), {}, {}},
    {"unreadable list", {"--files-from", "nothing"}, {{"POSCAR", gan}}, "", 8, "",
     usage("velkorin: cannot read the list 'nothing': No such file or directory"), {}, {"STRU"}},
    {"missing value", {"CONTCAR", "--report"}, {{"CONTCAR", gan}}, "", 8, "",
     usage("velkorin: option '--report' needs a value"), {}, {"STRU"}},
    // A list of one entry is one input, named as the list gives it.
    {"list of one", {"--files-from", "list"}, {{"list", "a\n"}, {"a/POSCAR", gan}}, "", 0, "", "",
     {{"a/STRU", gan_stru}}, {}},
    {"list of one, refused", {"--files-from", "list"}, {{"list", "a\n"}, {"a/POSCAR", bad_lattice}}, "", 2, "",
     "a: ERROR in lattice cell. Stop!!!\n", {}, {"a/STRU"}},
    {"empty list", {"--files-from", "list"}, {{"list", ""}, {"POSCAR", gan}}, "", 0, "", "", {}, {"STRU"}},
};

// Each row runs in a new scratch directory, so no row sees files left by another and the order of
// the rows does not matter.
TEST(CommandLine, TableOfCommandLines) {
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        scratch_dir d;
        put_files(d, r.files);
        // A second directory holds the text for standard input, which keeps a file called "stdin"
        // out of the directory the run works in.
        scratch_dir in;
        in.put("stdin", r.stdin_text);
        // The empty third argument is the command prefix, which the batch test below uses to run
        // without privileges.
        const run_result got = run_velkorin(d.path, r.args, {}, in.file("stdin"));
        // On a mismatch the program's own error text is printed with the status, which usually
        // tells why the row failed.
        EXPECT_EQ(got.status, r.status) << got.err;
        EXPECT_EQ(got.out, r.out);
        std::string err = r.err;
        // Replaces the 5 characters of "{dir}" wherever they occur: with the path /tmp/t1, "file
        // {dir}/P" becomes "file /tmp/t1/P". The search resumes at the start of the inserted path,
        // so the loop ends only because that path does not itself contain "{dir}".
        for (auto at = err.find("{dir}"); at != std::string::npos; at = err.find("{dir}", at)) err.replace(at, 5, d.path);
        EXPECT_EQ(got.err, err);
        for (const auto& [name, bytes] : r.after) {
            const auto content = d.get(name);
            // ASSERT and not EXPECT, because content is dereferenced next. It leaves the whole
            // test, so the rows after a missing file are not run.
            ASSERT_TRUE(content.has_value()) << name;
            if (bytes != "?") {
                EXPECT_EQ(*content, bytes) << name;
            }
        }
        // An empty result from get() means there is no such file; a file of zero bytes would still
        // count as present and fail here.
        for (const auto& name : r.absent) EXPECT_FALSE(d.get(name).has_value()) << name;
    }
}

// A read failure names a gzipped input as it names a plain one: the severe
// line under its full path, the input as it was given.
TEST(CommandLine, GzippedInputIsNamedAsAPlainOne) {
    const std::string bad = "t\n1\n1 0 0\n0 1 0\n0 0 1\nSi\n1\nDirect\n0 0 x\n";
    for (const std::string name : {"CONTCAR", "CONTCAR.gz"}) {
        SCOPED_TRACE(name);
        scratch_dir d;
        // Both files hold the same text, so the line number reported for the gzipped one has to
        // count lines of the unpacked text.
        d.put(name, name == "CONTCAR" ? bad : gzipped(bad));
        const run_result got = run_velkorin(d.path, {name});
        EXPECT_EQ(got.status, 59);
        EXPECT_EQ(got.err, name + ": forrtl: severe (59): list-directed I/O syntax error, unit 2, file " + d.file(name) +
                               "\n" + name + ": line 9, the position of atom 1 of 1: cannot read 'x' as a coordinate\n");
    }
}

// Good, refused, missing, a directory without POSCAR and an unreadable file, one
// at a time so that the lines come in input order.
TEST(CommandLine, BatchTellsEveryFailureAndReportsEveryInput) {
    scratch_dir d;
    // The file empty/x is there only so that the directory exists without a POSCAR. The list ends
    // up after the three inputs on the command line, giving six inputs in all.
    put_files(d, {{"good/POSCAR", gan}, {"bad/POSCAR", bad_lattice}, {"empty/x", ""}, {"locked/POSCAR", gan},
                {"also/CONTCAR.gz", gan_gz}, {"list", "empty\nlocked/\nalso/CONTCAR.gz\n"}});
    // Mode 0 would not stop root from reading the file, hence the unprivileged prefix on the run.
    // The open directory modes let that run write its STRU files even if it is not the user who
    // created the directories.
    for (const char* sub : {"good", "bad", "empty", "locked", "also"}) ::chmod(d.file(sub).c_str(), 0777);
    ::chmod(d.file("locked/POSCAR").c_str(), 0);
    const run_result r = run_velkorin(d.path, {"good", "bad", "gone/CONTCAR", "-j", "1", "--files-from", "list",
                                               "--report", "report.json"},
                                      unprivileged_prefix());
    // A batch with failures ends with 10, whatever the statuses of its inputs: here they are 2, 1,
    // 1 and 9.
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(r.out, "");
    const std::string locked = d.path + "/locked/POSCAR";
    // Kept in a variable because it is expected twice: on standard error after "forrtl: Permission
    // denied", and alone as the message in the report.
    const std::string denied = "forrtl: severe (9): permission to access file denied, unit 2, file " + locked;
    EXPECT_EQ(lines(r.err), (std::vector<std::string>{
                                "bad: ERROR in lattice cell. Stop!!!",
                                "gone/CONTCAR: Error: file = gone/CONTCAR is not found, ABORTING!",
                                "empty: Error: file = empty/POSCAR is not found, ABORTING!",
                                "locked/: forrtl: Permission denied",
                                "locked/: " + denied,
                                "velkorin: 2 converted, 4 failed",
                            }));
    EXPECT_EQ(d.get("good/STRU"), gan_stru);
    EXPECT_EQ(d.get("also/STRU"), gan_stru);
    // "gone" is checked as a path of its own: a missing input must not cause its directory to be
    // created.
    for (const char* f : {"bad/STRU", "gone", "empty/STRU", "locked/STRU"}) EXPECT_FALSE(d.get(f).has_value()) << f;
    // One JSON object per line, in input order, with successes included. The input is repeated as
    // given, so "locked/" keeps its slash, and a failed input has null for both output and
    // labels_from.
    EXPECT_EQ(d.get("report.json"),
              "{\"input\": \"good\", \"output\": \"good/STRU\", \"status\": 0, \"message\": \"\", \"labels_from\": "
              "\"names line\"}\n"
              "{\"input\": \"bad\", \"output\": null, \"status\": 2, \"message\": \"ERROR in lattice cell. Stop!!!\", "
              "\"labels_from\": null}\n"
              "{\"input\": \"gone/CONTCAR\", \"output\": null, \"status\": 1, \"message\": \"Error: file = gone/CONTCAR "
              "is not found, ABORTING!\", \"labels_from\": null}\n"
              "{\"input\": \"empty\", \"output\": null, \"status\": 1, \"message\": \"Error: file = empty/POSCAR is not "
              "found, ABORTING!\", \"labels_from\": null}\n"
              "{\"input\": \"locked/\", \"output\": null, \"status\": 9, \"message\": \"" +
                  denied +
                  "\", \"labels_from\": null}\n"
                  "{\"input\": \"also/CONTCAR.gz\", \"output\": \"also/STRU\", \"status\": 0, \"message\": \"\", "
                  "\"labels_from\": \"names line\"}\n");
}

// The three runs share one directory and build on each other: the first must write nothing, the
// second creates a/STRU, and the third relies on finding it.
TEST(CommandLine, BatchSummariesForChecksSkipsAndQuiet) {
    scratch_dir d;
    put_files(d, {{"a/POSCAR", gan}, {"b/POSCAR", gan}, {"b/STRU", old_stru}, {"c/POSCAR", bad_lattice}});
    run_result r = run_velkorin(d.path, {"--check", "a", "b", "c"});
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(lines(r.err), (std::vector<std::string>{"c: ERROR in lattice cell. Stop!!!",
                                                      "velkorin: 2 valid, 1 failed"}));
    EXPECT_FALSE(d.get("a/STRU").has_value());
    // A check leaves an existing output untouched, even for an input that is valid.
    EXPECT_EQ(d.get("b/STRU"), old_stru);

    r = run_velkorin(d.path, {"-n", "a", "b", "-q"});
    // A skipped input is not a failure, so converting a and skipping b ends with 0. With -q
    // neither the skip line nor the summary is printed.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(d.get("a/STRU"), gan_stru);
    EXPECT_EQ(d.get("b/STRU"), old_stru);

    r = run_velkorin(d.path, {"-n", "a", "b", "--report", "r.json", "c"});
    EXPECT_EQ(r.status, 10);
    // a/STRU now exists from the run before, so a and b are both skipped and only c fails. Only
    // the last line is compared because this run sets no -j 1, and the lines before the summary
    // need not come in input order.
    EXPECT_EQ(lines(r.err).back(), "velkorin: 0 converted, 1 failed, 2 skipped");
    const auto report = lines(*d.get("r.json"));
    ASSERT_EQ(report.size(), 3u);
    // Searched for anywhere in the report, so the test does not depend on its order. A skip is
    // told by its message: the status is 0 as for a success, but output is null.
    EXPECT_NE(std::find(report.begin(), report.end(),
                        "{\"input\": \"b\", \"output\": null, \"status\": 0, \"message\": \"skipped, 'b/STRU' exists\", "
                        "\"labels_from\": null}"),
              report.end());
}

// Each input in a process of its own: selective dynamics, Cartesian positions
// and a volume scale before inputs that have none of them, and after.
TEST(CommandLine, NoStateReachesTheNextInput) {
    scratch_dir d;
    // A plain gan follows each special example, so a setting carried over from one of them would
    // change the STRU of the next input.
    const std::vector<std::string> names = {"slab-selective", "gan", "cartesian", "gan", "volume-scale", "gan"};
    std::vector<std::string> args = {"-j", "1", "-q"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The index keeps the three gan inputs apart, as 1-gan, 3-gan and 5-gan, so each has an
        // output of its own to check.
        const std::string dir = std::to_string(i) + "-" + names[i];
        put_files(d, {{dir + "/POSCAR", example_file(names[i], "POSCAR")}});
        args.push_back(dir);
    }
    // The second order is the inputs reversed, from 5-gan to 0-slab-selective. Stopping 3 before
    // rend() drops the first three entries of args, the options "-j", "1" and "-q", which would
    // make no sense backwards.
    for (const auto& order : {args, std::vector<std::string>(args.rbegin(), args.rend() - 3)}) {
        std::vector<std::string> a = order;
        // Puts the single job back for the reversed list, since the order of inputs matters only
        // when they run one after another. The -q is not restored, and standard error is not
        // compared here.
        if (a.front() != "-j") a.insert(a.begin(), {"-j", "1"});
        const run_result r = run_velkorin(d.path, a);
        EXPECT_EQ(r.status, 0) << r.err;
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(d.get(std::to_string(i) + "-" + names[i] + "/STRU"), example_file(names[i], "STRU")) << i;
    }
}

// SIGINT: the running conversion (held on a FIFO until the test writes to it)
// finishes, no other starts, and the summary says so.
TEST(CommandLine, InterruptedBatchFinishesWhatRunsAndStops) {
    scratch_dir d;
    put_files(d, {{"b/POSCAR", gan}, {"c/POSCAR", gan}});
    std::filesystem::create_directories(d.file("a"));
    // While the writing end is open and nothing has been written, a read of a/POSCAR waits instead
    // of seeing end of file. That holds the first conversion in progress for as long as the test
    // needs.
    const int writer = fifo_with_writer(d.file("a/POSCAR"));
    ASSERT_GE(writer, 0);
    // Standard error is captured outside the run's directory, so it does not mix with the inputs
    // and outputs there.
    scratch_dir io;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int e = ::open(io.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        // If the child cannot set itself up it leaves with 127, which the check for 130 below
        // turns into a test failure. _exit keeps it from running the test program's own exit
        // handlers.
        if (e < 0 || ::chdir(d.path.c_str()) != 0) ::_exit(127);
        ::dup2(e, 2);
        ::execl(VELKORIN_BIN, VELKORIN_BIN, "-j", "1", "a", "b", "c", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Gives the child time to start and reach the FIFO. A SIGINT that arrived before the program
    // handles it would kill the process, and WIFEXITED below would be false.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Hands over gan as the text the held conversion is waiting for and gets back the raw wait
    // status, which the macros below take apart.
    const int ws = interrupt_held_run(pid, writer, gan);
    ASSERT_TRUE(WIFEXITED(ws));
    // 128 plus 2, the number of SIGINT, following the shell's convention, but reached by a normal
    // exit and not by dying from the signal.
    EXPECT_EQ(WEXITSTATUS(ws), 130);
    EXPECT_EQ(io.get("err"), "velkorin: 1 converted, 0 failed, 2 not started (interrupted)\n");
    // The conversion caught by the signal must still write its output whole, while b and c, which
    // had not started, leave nothing.
    EXPECT_EQ(d.get("a/STRU"), gan_stru);
    EXPECT_FALSE(d.get("b/STRU").has_value());
    EXPECT_FALSE(d.get("c/STRU").has_value());
}

}  // namespace

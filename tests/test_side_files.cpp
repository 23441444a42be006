// Side files: POTCAR and the --incar file read only when regular, without
// blocking and with bounded lines; the --files-from list as a stream with its
// bad entries refused; out of memory never an abort; --pp-dir candidates with
// names STRU cannot hold left out, labels matched in either case. Whole
// processes run under a timeout: a FIFO or a device must never make one wait.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "support.hpp"
#include "velkorin/cli/command_texts.hpp"
#include "velkorin/input/side_file.hpp"

using namespace testing_support;

namespace {

const std::string gan = example_file("gan", "POSCAR");
const std::string gan_stru = example_file("gan", "STRU");
// No names line: --potcar takes the labels from POTCAR.
const std::string unnamed = "x\n1.0\n5 0 0\n0 5 0\n0 0 5\n1 1\nDirect\n0 0 0\n0.5 0.5 0.5\n";
const std::string potcar = " PAW_PBE Fe_pv 06Sep2000\n End of Dataset\n PAW_PBE O 08Apr2002\n End of Dataset\n";
const std::string over_bound(velkorin::longest_side_line + 1, 'x');
const std::vector<std::string> in_time = {"timeout", "20"};  // status 124 when a run waits

// STRU of the gan example with the species lines it gets from the options.
std::string gan_stru_with(const std::string& species_lines) {
    const std::string head = "ATOMIC_SPECIES\n";
    const std::size_t from = gan_stru.find(head) + head.size();
    return gan_stru.substr(0, from) + species_lines + gan_stru.substr(gan_stru.find(" \n", from));
}

std::vector<std::string> lines_of(velkorin::side_file& f) {
    std::vector<std::string> got;
    for (std::string_view line; f.next_line(line);) got.emplace_back(line);
    return got;
}

TEST(SideFiles, LinesAcrossBlocksAndTheirBound) {
    scratch_dir d;
    const std::vector<std::string> want = {"", "a", std::string(65535, 'b'), std::string(65536, 'c'),
                                           std::string(200000, 'd'), "", "last, without a line feed"};
    std::string bytes;
    for (const std::string& l : want) bytes += l + "\n";
    bytes.pop_back();
    d.put("lines", bytes);
    velkorin::side_file f;
    ASSERT_EQ(f.open(d.file("lines")), 0);
    EXPECT_EQ(lines_of(f), want);
    EXPECT_EQ(f.error(), 0);

    d.put("bound", std::string(velkorin::longest_side_line, 'x') + "\nshort\n");
    velkorin::side_file at_bound;
    ASSERT_EQ(at_bound.open(d.file("bound")), 0);
    EXPECT_EQ(lines_of(at_bound).size(), 2u);
    d.put("over", "title\n" + over_bound);
    velkorin::side_file over;
    ASSERT_EQ(over.open(d.file("over")), 0);
    std::string_view line;
    ASSERT_TRUE(over.next_line(line));
    EXPECT_THROW(over.next_line(line), std::bad_alloc);
}

TEST(SideFiles, OnlyRegularFilesAreOpenedAndNoneWaits) {
    scratch_dir d;
    ASSERT_EQ(::mkfifo(d.file("fifo").c_str(), 0666), 0);
    ::mkdir(d.file("dir").c_str(), 0777);
    ::symlink("/dev/zero", d.file("zero").c_str());
    for (const std::string& name : {d.file("fifo"), d.file("dir"), d.file("zero"), std::string("/dev/null")}) {
        velkorin::side_file f;
        EXPECT_EQ(f.open(name), velkorin::side_file::not_regular) << name;
    }
    velkorin::side_file missing;
    EXPECT_EQ(missing.open(d.file("missing")), ENOENT);
}

// A file of the scratch directory made as it says: "fifo", "-> target", or bytes.
void make(const scratch_dir& d, const std::string& name, const std::string& what) {
    if (const auto slash = name.rfind('/'); slash != std::string::npos)
        std::filesystem::create_directories(d.file(name.substr(0, slash)));
    if (what == "fifo") {
        ASSERT_EQ(::mkfifo(d.file(name).c_str(), 0666), 0);
    } else if (what.starts_with("-> ")) {
        ASSERT_EQ(::symlink(what.substr(3).c_str(), d.file(name).c_str()), 0);
    } else {
        d.put(name, what);
    }
}

struct row {
    const char* what;
    std::map<std::string, std::string> files;
    std::vector<std::string> args;
    std::string stdin_file;  // "" for /dev/null
    int status;
    std::string out;  // standard output, whole
    std::string err;  // standard error, whole; or its first line when first_line_only
    bool first_line_only;
    std::map<std::string, std::string> after;  // files and their bytes afterwards; "" for absent
};

const std::string potcar_refused = "   ERROR: POTCAR cannot be read: not a regular file. Stop!!!\n";

const std::vector<row> rows = {
    // POTCAR: a FIFO or a device is refused, a line over the bound is out of memory.
    {"POTCAR a FIFO", {{"POSCAR", unnamed}, {"POTCAR", "fifo"}}, {"--potcar"}, "", 11, potcar_refused, "", false,
     {{"STRU", ""}}},
    {"POTCAR a link to /dev/zero", {{"POSCAR", unnamed}, {"POTCAR", "-> /dev/zero"}}, {"--potcar"}, "", 11,
     potcar_refused, "", false, {{"STRU", ""}}},
    {"POTCAR with a line over 64 MiB", {{"POSCAR", unnamed}, {"POTCAR", potcar + over_bound}}, {"--potcar"}, "", 41,
     "", "forrtl: severe (41): insufficient virtual memory", true, {{"STRU", ""}}},
    {"POTCARs in a batch", {{"a/POSCAR", unnamed}, {"a/POTCAR", "fifo"}, {"b/POSCAR", unnamed},
                            {"b/POTCAR", "-> /dev/zero"}, {"c/POSCAR", unnamed}, {"c/POTCAR", potcar}},
     {"--potcar", "-q", "-j", "1", "a", "b", "c"}, "", 10, "",
     "a: ERROR: a/POTCAR cannot be read: not a regular file. Stop!!!\n"
     "b: ERROR: b/POTCAR cannot be read: not a regular file. Stop!!!\n",
     false, {{"a/STRU", ""}, {"b/STRU", ""}, {"c/STRU", "?"}}},
    // The --incar file.
    {"--incar /dev/zero", {{"POSCAR", gan}}, {"--incar", "/dev/zero"}, "", 8, "",
     usage_text("--incar '/dev/zero' is not a regular file"), false, {{"STRU", ""}}},
    {"--incar a FIFO", {{"POSCAR", gan}, {"INCAR", "fifo"}}, {"--incar", "INCAR"}, "", 8, "",
     usage_text("--incar 'INCAR' is not a regular file"), false, {{"STRU", ""}}},
    {"--incar with a line over 64 MiB", {{"POSCAR", gan}, {"INCAR", "MAGMOM = 3*1 \\\n" + over_bound}},
     {"--incar", "INCAR"}, "", 8, "", usage_text("out of memory reading 'INCAR'"), false, {{"STRU", ""}}},
    // The list: a stream, its entries checked as they come.
    {"--files-from /dev/zero", {{"a/POSCAR", gan}}, {"--files-from", "/dev/zero"}, "", 8, "",
     usage_text("--files-from '/dev/zero' holds an empty name"), false, {{"a/STRU", ""}}},
    {"an empty name between NULs", {{"a/POSCAR", gan}, {"list", std::string("a\0\0a\0", 5)}}, {"--files-from", "-"},
     "list", 8, "", usage_text("--files-from '-' holds an empty name"), false, {{"a/STRU", ""}}},
    {"a name over the path limit", {{"a/POSCAR", gan}, {"list", "a\n" + std::string(5000, 'x') + "\n"}},
     {"--files-from", "list"}, "", 8, "", usage_text("--files-from 'list' holds a name longer than 4095 bytes"), false,
     {{"a/STRU", ""}}},
    {"CR LF lines", {{"a/POSCAR", gan}, {"b/POSCAR", gan}, {"list", "a\r\n\r\nb\r\n"}},
     {"-q", "--files-from", "list"}, "", 0, "", "", false, {{"a/STRU", gan_stru}, {"b/STRU", gan_stru}}},
    // --pp-dir: names with blanks or control bytes are no candidates; either case matches.
    {"odd names left out", {{"POSCAR", gan}, {"pp/ga_pbe.UPF", ""}, {"pp/N bad.upf", ""},
                            {"pp/N\nLATTICE_CONSTANT.upf", ""}, {"pp/N\x01.upf", ""}, {"pp/N.upf", ""}},
     {"--pp-dir", "pp"}, "", 0, "", "", false, {{"STRU", gan_stru_with("Ga  1.00  ga_pbe.UPF\nN   1.00  N.upf\n")}}},
    {"only odd names", {{"POSCAR", gan}, {"pp/Ga.upf", ""}, {"pp/N bad.upf", ""}}, {"--pp-dir", "pp"}, "", 11,
     "   ERROR: no pseudopotential file for species N in pp. Stop!!!\n", "", false, {{"STRU", ""}}},
    {"two candidates in two cases", {{"POSCAR", gan}, {"pp/Ga.upf", ""}, {"pp/ga_old.upf", ""}, {"pp/N.upf", ""}},
     {"--pp-dir", "pp"}, "", 11, "   ERROR: 2 pseudopotential files for species Ga in pp: Ga.upf ga_old.upf. Stop!!!\n",
     "", false, {{"STRU", ""}}},
};

TEST(SideFiles, WholeRuns) {
    for (const row& r : rows) {
        scratch_dir d;
        for (const auto& [name, what] : r.files) make(d, name, what);
        const run_result res = run_velkorin(d.path, r.args, in_time, r.stdin_file.empty() ? "/dev/null" : d.file(r.stdin_file));
        EXPECT_EQ(res.status, r.status) << r.what;
        EXPECT_EQ(res.out, r.out) << r.what;
        EXPECT_EQ(r.first_line_only ? first_line(res.err) : res.err, r.err) << r.what;
        for (const auto& [name, bytes] : r.after) {
            if (bytes == "?") {
                EXPECT_TRUE(d.get(name).has_value()) << r.what << ": " << name;
            } else {
                EXPECT_EQ(d.get(name).value_or(""), bytes) << r.what << ": " << name;
            }
        }
    }
}

// A list read from a FIFO is a stream like any other: its writer's entries convert.
TEST(SideFiles, ListFromAFifo) {
    scratch_dir d;
    make(d, "a/POSCAR", gan);
    make(d, "b/POSCAR", gan);
    ASSERT_EQ(::mkfifo(d.file("list").c_str(), 0666), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        const int fd = ::open(d.file("list").c_str(), O_WRONLY);
        const bool ok = fd >= 0 && ::write(fd, "a\n", 2) == 2 && ::write(fd, "b\n", 2) == 2;
        ::_exit(ok ? 0 : 1);
    }
    const run_result res = run_velkorin(d.path, {"-q", "--files-from", "list"}, in_time);
    int ws = 0;
    ::kill(writer, SIGKILL);  // gone already unless the run never opened the list
    ::waitpid(writer, &ws, 0);
    EXPECT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(d.get("a/STRU"), gan_stru);
    EXPECT_EQ(d.get("b/STRU"), gan_stru);
}

#if !defined(__SANITIZE_ADDRESS__)
// A list with more entries than memory holds: a usage error, not an abort.
TEST(SideFiles, ListBeyondMemory) {
    scratch_dir d;
    std::string list;
    for (int i = 0; i < 8'000'000; ++i) list += "a\n";
    d.put("list", list);
    const std::vector<std::string> small = {"sh", "-c", "ulimit -v 65536 && exec \"$0\" \"$@\""};
    const run_result res = run_velkorin(d.path, {"--files-from", "list"}, small);
    EXPECT_EQ(res.status, 8);
    EXPECT_EQ(res.err, usage_text("out of memory reading 'list'"));
}
#endif

}  // namespace

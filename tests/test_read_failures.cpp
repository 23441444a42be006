// Fatal diagnostics of the reader, whole runs: a missing record, a value that
// cannot be read, a line that runs out of values. Each gives its severe line for
// the right unit and file, the traceback header, nothing on standard output, and
// leaves an earlier STRU as it was.
#include <unistd.h>

#include <gtest/gtest.h>
#include <string>

#include "support.hpp"

using namespace testing_support;

namespace {

const std::string old_stru = "STRU of an earlier run\n";
const std::string traceback_header =
    "Image              PC                Routine            Line        Source             ";
const std::string cube = "cell\n1.0\n1 0 0\n0 1 0\n0 0 1\n";

constexpr const char* eof = "end-of-file during read";
constexpr const char* syntax = "list-directed I/O syntax error";
constexpr const char* conversion = "input conversion error";

TEST(ReadFailures, SevereLineNamesTheFailureUnitAndFile) {
    struct case_ {
        const char* what;
        std::string poscar;
        int number;
        const char* text;
        bool in_memory;  // unit -5, the in-memory line, instead of unit 2, POSCAR
    } cases[] = {
        {"empty file", "", 24, eof, false},
        {"ends before the scale", "title only\n", 24, eof, false},
        {"ends inside the lattice", "c\n1\n1 0 0\n0 1\n", 24, eof, false},
        {"ends after the lattice", cube, 24, eof, false},
        {"ends after the name line", cube + "Ga N\n", 24, eof, false},
        {"ends after the counts", cube + "Ga N\n1 1\n", 24, eof, false},
        {"ends after selective dynamics", cube + "1\nSelective\n", 24, eof, false},
        {"ends before the last position", cube + "Ga N\n1 2\nDirect\n0 0 0\n0.5 0.5 0.5\n", 24, eof, false},
        {"position of two numbers reads on", cube + "2\nDirect\n0 0\n0.5 0.5 0.5\n", 24, eof, false},
        {"selective flags missing: the next record is taken for them",
         cube + "2\nSelective dynamics\nDirect\n0 0 0\n0.5 0.5 0.5\n", 24, eof, false},
        {"2000000000 atoms declared in a few bytes", cube + "2000000000\nDirect\n0 0 0\n", 24, eof, false},
        {"blank record after the lattice", cube + "\n1\nDirect\n0 0 0\n", 24, eof, true},
        {"fewer names than counts", cube + "Ga\n1 1\nDirect\n0 0 0\n0.5 0.5 0.5\n", 24, eof, true},
        {"abc in a lattice component", "c\n1\n1 0 0\n0 abc 0\n0 0 1\n", 59, syntax, false},
        {"a word for the scale", "c\nGa\n1 0 0\n0 1 0\n0 0 1\n", 59, syntax, false},
        {"a word in a position", cube + "1\nDirect\n0.5 0.5 x\n", 59, syntax, false},
        {"a selective flag that is no flag", cube + "1\nSelective dynamics\nDirect\n0 0 0 T Y T\n", 59, syntax, false},
        {"counts line with a trailing H2O: its digit makes a field", cube + "4 2 H2O\n", 59, syntax, true},
        {"unclosed quote on the name line", cube + "'Ga N\n1 1\n", 59, syntax, true},
        {"count of 3000000000", cube + "Ga\n3000000000\n", 64, conversion, true},
        {"scale of 1e400", "c\n1e400\n1 0 0\n0 1 0\n0 0 1\n", 64, conversion, false},
        {"quoted count", cube + "Ga\n'1'\n", 64, conversion, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir d;
        d.put("POSCAR", c.poscar);
        d.put("STRU", old_stru);
        run_result r = run_velkorin(d.path);
        EXPECT_EQ(r.status, c.number);
        const std::string place =
            c.in_memory ? ", unit -5, file Internal List-Directed Read" : ", unit 2, file " + d.file("POSCAR");
        auto l = lines(r.err);
        ASSERT_GE(l.size(), 2u) << r.err;
        EXPECT_EQ(l[0], "forrtl: severe (" + std::to_string(c.number) + "): " + c.text + place);
        EXPECT_EQ(l[1], traceback_header);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(d.get("STRU"), old_stru);
    }
}

// A table that cannot grow ends the run with 41, whatever failure would come
// later: 5000000 species on a 10 MB counts line under a 150 MB address space.
TEST(ReadFailures, TableGrowthBeyondMemoryIsInsufficientVirtualMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit and the sanitizer's shadow memory do not mix";
#endif
    if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit not found; cannot limit memory";
    std::string counts;
    for (int s = 0; s < 5000000; ++s) counts += "1 ";
    scratch_dir d;
    d.put("POSCAR", cube + counts + "\nDirect\n0 0 0\n");
    d.put("STRU", old_stru);
    run_result r = run_velkorin(d.path, {}, {"/usr/bin/prlimit", "--as=150000000"});
    EXPECT_EQ(r.status, 41);
    auto l = lines(r.err);
    ASSERT_GE(l.size(), 2u) << r.err;
    EXPECT_EQ(l[0], "forrtl: severe (41): insufficient virtual memory");
    EXPECT_EQ(l[1], traceback_header);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(d.get("STRU"), old_stru);
}

}  // namespace

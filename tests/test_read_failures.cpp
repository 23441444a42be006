// Fatal diagnostics of the reader, whole runs: a missing record, a value that
// cannot be read, a line that runs out of values. Each gives its severe line for
// the right unit and file, the traceback header, the line that says where,
// nothing on standard output, and leaves an earlier STRU as it was.
#include <unistd.h>

#include <gtest/gtest.h>
#include <string>

#include "layout_cases.hpp"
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

// Each failure of the table: its severe line for the right unit and file, the
// traceback, and last the line that says where.
TEST(ReadFailures, SevereLineNamesTheFailureUnitAndFileAndTheLastSaysWhere) {
    for (const auto& c : layout_cases::failures) {
        SCOPED_TRACE(c.what);
        scratch_dir d;
        d.put("POSCAR", c.poscar);
        d.put("STRU", old_stru);
        run_result r = run_velkorin(d.path);
        EXPECT_EQ(r.status, c.status);
        const char* text = c.status == 24 ? eof : c.status == 59 ? syntax : conversion;
        const std::string place =
            c.held ? ", unit -5, file Internal List-Directed Read" : ", unit 2, file " + d.file("POSCAR");
        auto l = lines(r.err);
        ASSERT_GE(l.size(), 3u) << r.err;
        EXPECT_EQ(l[0], "forrtl: severe (" + std::to_string(c.status) + "): " + text + place);
        EXPECT_EQ(l[1], traceback_header);
        EXPECT_EQ(l.back(), c.where);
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

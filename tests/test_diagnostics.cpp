// The fatal diagnostic's text and the recorded paths it quotes.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <gtest/gtest.h>
#include <regex>

#include "support.hpp"
#include "textio/connections.hpp"
#include "textio/diagnostics.hpp"
#include "textio/io_failure.hpp"

using namespace testing_support;

namespace {

textio::io_failure raised(int number, int unit, const std::string& file, int err) {
    try {
        // The real raising function is used, so the failure carries a stack trace taken at the
        // throw. Catching it and returning a copy gives the tests a plain value they can format or
        // alter.
        textio::raise_io_failure(number, unit, file, err);
    } catch (const textio::io_failure& f) {
        return f;
    }
    return {};
}

TEST(Diagnostic, HeadLinesForEachKindOfFailure) {
    struct row {
        int number, unit;
        const char* file;
        int err;
        const char* head;
    };
    // A row with a system error expects that error's text on a line of its own before the severe
    // line; with err 0 the severe line comes first. The row for 41 has neither unit nor file in
    // its line.
    const row rows[] = {
        {29, 2, "/home/u/run/POSCAR", ENOENT,
         "forrtl: No such file or directory\nforrtl: severe (29): file not found, unit 2, file /home/u/run/POSCAR\n"},
        {24, 2, "/r/POSCAR", 0, "forrtl: severe (24): end-of-file during read, unit 2, file /r/POSCAR\n"},
        {24, -5, "Internal List-Directed Read", 0,
         "forrtl: severe (24): end-of-file during read, unit -5, file Internal List-Directed Read\n"},
        {64, -5, "Internal List-Directed Read", 0,
         "forrtl: severe (64): input conversion error, unit -5, file Internal List-Directed Read\n"},
        {59, 2, "/r/POSCAR", 0, "forrtl: severe (59): list-directed I/O syntax error, unit 2, file /r/POSCAR\n"},
        {9, 11, "/r/STRU", EACCES,
         "forrtl: Permission denied\nforrtl: severe (9): permission to access file denied, unit 11, file /r/STRU\n"},
        {30, 11, "/r/STRU", EISDIR, "forrtl: Is a directory\nforrtl: severe (30): open failure, unit 11, file /r/STRU\n"},
        {38, 11, "/r/STRU", ENOSPC,
         "forrtl: No space left on device\nforrtl: severe (38): error during write, unit 11, file /r/STRU\n"},
        {41, 0, "", 0, "forrtl: severe (41): insufficient virtual memory\n"},
        {42, 11, "/r/STRU", ENXIO,
         "forrtl: No such device or address\nforrtl: severe (42): no such device, unit 11, file /r/STRU\n"},
        {43, 2, "/r/x/POSCAR", ENOTDIR,
         "forrtl: Not a directory\nforrtl: severe (43): file name specification error, unit 2, file /r/x/POSCAR\n"},
        {47, 11, "/r/STRU", 0, "forrtl: severe (47): write to READONLY file, unit 11, file /r/STRU\n"},
    };
    for (const row& r : rows) {
        std::string text = textio::format_diagnostic(raised(r.number, r.unit, r.file, r.err));
        std::string head(r.head);
        // Just the beginning is compared, because the traceback that follows depends on the build
        // and the call chain.
        EXPECT_EQ(text.substr(0, head.size()), head) << r.number;
    }
}

TEST(Diagnostic, TracebackBlockHasTheFixedHeaderAndOneLinePerCall) {
    // With err 0 there is a single head line, so the table's header is at index 1 and the frames
    // start at index 2.
    std::string text = textio::format_diagnostic(raised(24, 2, "/r/POSCAR", 0));
    auto l = lines(text);
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[1], "Image              PC                Routine            Line        Source             ");
    const std::regex frame(R"(^.{17}  [0-9A-F]{16}  .{17}  .{10}  .+$)");
    for (std::size_t i = 2; i < l.size(); ++i) EXPECT_TRUE(std::regex_match(l[i], frame)) << l[i];
    // The walk starts where the failure was raised, not where it is printed (in a
    // sanitizer build, one frame earlier: inside the runtime's backtrace interceptor).
    std::size_t first = l[2].rfind("libasan", 0) == 0 ? 3 : 2;
    EXPECT_NE(l[first].find("raise_io_failure"), std::string::npos) << l[first];
    // The last 21 characters are the two-space gap, "Unknown" set right in the 10 columns for the
    // line, another gap, and "Unknown" as the source: 2 + 10 + 2 + 7.
    EXPECT_EQ(l[first].substr(l[first].size() - 21), "     Unknown  Unknown");
}

TEST(Diagnostic, FailedStackWalkEndsTheBlock) {
    textio::io_failure f = raised(24, 2, "/r/POSCAR", 0);
    // A count of -1 marks a walk that failed. It is set by hand on an otherwise ordinary failure.
    f.trace.count = -1;
    std::string text = textio::format_diagnostic(f);
    // 36 is the length of the expected ending with both its line feeds, so the sentence must stand
    // on its own line and nothing may follow it.
    EXPECT_EQ(text.substr(text.size() - 36), "\nStack trace terminated abnormally.\n");
}

TEST(RecordedPath, RelativeUnderTheWorkingDirectoryAbsoluteAsGivenAnyLength) {
    char cwd[4097];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(textio::record_path("POSCAR", 2), std::string(cwd) + "/POSCAR");
    EXPECT_EQ(textio::record_path("/abs/STRU", 11), "/abs/STRU");
    // At 5001 characters this is longer than the buffer used above for the working directory, and
    // it must come back uncut.
    const std::string long_path = "/" + std::string(5000, 'a');
    EXPECT_EQ(textio::record_path(long_path, 11), long_path);
}

TEST(RecordedPath, VanishedWorkingDirectoryGivesDotSlash) {
    char cwd[4097];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    scratch_dir d;
    std::string gone = d.file("gone");
    ASSERT_EQ(::mkdir(gone.c_str(), 0755), 0);
    // The directory is entered before it is removed, which leaves the process in a place that no
    // longer has a path, so getcwd fails there.
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    ASSERT_EQ(::rmdir(gone.c_str()), 0);
    std::string path = textio::record_path("STRU", 11);
    // The process goes back before the result is checked, so a failed comparison does not leave
    // later tests in a removed directory.
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(path, "./STRU");
}

}  // namespace

// Whole-process tests of the report file: replaced whole like STRU, also after
// an interrupted batch, and a report that cannot be written said and counted.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "support.hpp"

using namespace testing_support;

namespace {

const std::string gan = example("gan", "POSCAR");
const std::string gan_stru = example("gan", "STRU");
const std::string old_report = "old report\n";

std::string line_of(const std::string& input, const std::string& output, int status) {
    return "{\"input\": \"" + input + "\", \"output\": " + (output.empty() ? "null" : "\"" + output + "\"") +
           ", \"status\": " + std::to_string(status) + ", \"message\": \"\"}\n";
}

void put_dirs(const scratch_dir& d, const std::vector<std::string>& dirs) {
    for (const std::string& s : dirs) {
        std::filesystem::create_directories(d.file(s));
        d.put(s + "/POSCAR", gan);
    }
}

// A report written (its bits kept), one that cannot be written (a full device,
// the file-size limit): said once on standard error, a status of 0 becomes 10,
// another status stays, the old report stays whole and no new file is left.
TEST(ReportOutput, WrittenWholeOrSaidAndCounted) {
    const std::string no_poscar = "Error: file = POSCAR is not found, ABORTING!\n";
    struct report_case {
        const char* what;
        std::vector<std::string> dirs;  // each with the gan POSCAR
        std::vector<std::string> args;
        std::vector<std::string> prefix;
        int status;
        std::string out, err;
        std::string report;  // what report.json holds afterwards (an old one is there, mode 0640)
    } cases[] = {
        {"a batch replaces the old report", {"a", "b"}, {"-j", "1", "-q", "a", "b", "--report", "report.json"}, {}, 0,
         "", "", line_of("a", "a/STRU", 0) + line_of("b", "b/STRU", 0)},
        {"/dev/full, the conversion done", {"."}, {"--report", "/dev/full"}, {}, 10, "",
         "velkorin: cannot write the report '/dev/full': No space left on device\n", old_report},
        {"/dev/full, the input refused: its status stays", {}, {"--report", "/dev/full"}, {}, 1, no_poscar,
         "velkorin: cannot write the report '/dev/full': No space left on device\n", old_report},
        {"past the file-size limit", {"a", "b"}, {"--check", "-q", "a", "b", "--report", "report.json"},
         {"sh", "-c", "trap '' XFSZ; exec prlimit --fsize=100 \"$0\" \"$@\""}, 10, "",
         "velkorin: cannot write the report 'report.json': File too large\n", old_report},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir d;
        put_dirs(d, c.dirs);
        d.put("report.json", old_report);
        ASSERT_EQ(::chmod(d.file("report.json").c_str(), 0640), 0);
        const run_result r = run_velkorin(d.path, c.args, c.prefix);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(d.get("report.json"), c.report);
        struct stat st {};
        ASSERT_EQ(::stat(d.file("report.json").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        for (const std::string& n : d.names()) EXPECT_NE(n.rfind(".velkorin-", 0), 0u) << n;
    }
}

// SIGINT to a batch: the running conversion (held on a FIFO) finishes, and the
// report of what was done takes the old one's place.
TEST(ReportOutput, InterruptedBatchPutsItsReportInPlace) {
    scratch_dir d;
    put_dirs(d, {"b", "c"});
    std::filesystem::create_directories(d.file("a"));
    const int writer = fifo_with_writer(d.file("a/POSCAR"));
    ASSERT_GE(writer, 0);
    d.put("report.json", old_report);
    const pid_t pid =
        start_program(VELKORIN_BIN, d.path, {"-q", "-j", "1", "--report", "report.json", "a", "b", "c"}, {});
    // The report's new file is made before any conversion starts.
    for (int i = 0; i < 2000 && d.names().size() < 5; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the child waits on the FIFO
    const int ws = interrupt_held_run(pid, writer, gan);
    ASSERT_TRUE(WIFEXITED(ws));
    EXPECT_EQ(WEXITSTATUS(ws), 130);
    EXPECT_EQ(d.get("a/STRU"), gan_stru);
    const auto report = lines(d.get("report.json").value_or(""));
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.front() + "\n", line_of("a", "a/STRU", 0));
    EXPECT_EQ(d.names(), (std::vector<std::string>{"a", "b", "c", "report.json"}));
}

}  // namespace

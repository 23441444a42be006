// Run bookkeeping: the run log written by init and job_completed (at a fixed
// clock), the processor-time stopwatch, and fstop as a whole process.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mod_comp/mod_comp.hpp"
#include "mod_comp/saved_values.hpp"
#include "mod_comp/time_sources.hpp"
#include "mod_comp_fixed_clock.hpp"
#include "support.hpp"
#include "textio/connections.hpp"
#include "textio/io_failure.hpp"

using namespace testing_support;

namespace {

// Checks the run log, the start-time values, the stopwatch and fstop against literal expectations.
// The log tests run inside a log_dir, set the clock through fixed_clock, call init and
// job_completed in this process and then compare the whole file. The stopwatch tests call job_time
// first with the real resource query and then with a scripted one. The log unit, the time_sources
// pointers, FIRST, TIME0 and the scripted readings are process-wide, so each test has to set what
// it depends on. The fstop test runs a separate probe program for each mode and looks at its
// status, streams and log.
const std::string banner =
    "   ******** PROGRAM QELTA ************\n"
    "   ******* written by velkorin *******\n";
const std::string frame = "     -----------------------------------------------\n";

// Runs a test in a fresh working directory with the real clocks restored and TZ
// put back afterwards; the run log is closed before its content is read.
struct log_dir {
    // Destroyed only after the destructor body has run, by which time the process has changed back
    // to old_dir.
    scratch_dir d;
    std::string old_dir;
    // Empty when TZ was not set at all, a different state from TZ set to an empty string, so the
    // destructor has to unset it.
    std::optional<std::string> old_tz;

    log_dir() {
        char buf[4096];
        old_dir = ::getcwd(buf, sizeof buf) ? buf : "/";
        // Copied at once, because a later setenv may invalidate the pointer that getenv returned.
        if (const char* tz = ::getenv("TZ")) old_tz = tz;
        EXPECT_EQ(::chdir(d.path.c_str()), 0);
    }
    ~log_dir() {
        // A unit left connected would make the next test's init append to this test's log instead
        // of opening one in its own directory.
        textio::close_unit(mod_comp::unit_log);
        mod_comp::time_sources::clock_time = &::clock_gettime;
        mod_comp::time_sources::resource_usage = &::getrusage;
        // The C library keeps the zone it last parsed, so the tzset after this is needed for the
        // restored TZ to take effect.
        if (old_tz) ::setenv("TZ", old_tz->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
        (void)::chdir(old_dir.c_str());
    }
    // Gives nullopt when there is no OUTQELTA, which the tests tell apart from an empty log. Since
    // it closes the unit, call it only after the last write of a test.
    std::optional<std::string> log() {
        textio::close_unit(mod_comp::unit_log);
        return d.get("OUTQELTA");
    }
};

// Takes exactly n characters, so the fields need no terminating null and their blanks take part in
// the comparison.
std::string text(const char* chars, std::size_t n) { return std::string(chars, n); }

struct start_case {
    const char* name;
    // In a POSIX zone string a positive offset lies west of Greenwich: XST-5:30 is 330 minutes
    // ahead of universal time and YST+3 is 180 minutes behind.
    const char* tz;  // null: the clock fails
    time_t seconds;
    long nanoseconds;
    std::string old_log;  // content of an OUTQELTA present before init
    std::string time_record;
    // In order: year, month, day, zone offset in minutes, hour, minute, second, millisecond.
    // Milliseconds are cut, not rounded: 999999999 ns gives 999.
    std::vector<std::int32_t> values;
    std::string date, time, zone;
};

TEST(RunLog, InitWritesTheBannerAndTheLocalStartTime) {
    const std::int32_t na = -2147483647;
    // The seconds are chosen to land on a local edge. 1735669799 plus 19800 for the half-hour zone
    // is the last second of 2024, and 253402311600 minus 10800 is the first second of year 10000,
    // whose five digits overflow the four-character year into stars.
    const std::vector<start_case> cases = {
        {"universal time, no log before", "UTC0", fixed_clock::march_7_2024_0905, 250000000, "",
         "     Running Time:  3/ 7/2024   9: 5", {2024, 3, 7, 0, 9, 5, 0, 250}, "20240307", "090500.250", "+0000"},
        {"half-hour zone ahead, a longer old log cut", "XST-5:30", 1735669799, 999999999,
         std::string(5000, 'x') + "\nold record\n", "     Running Time: 12/31/2024  23:59",
         {2024, 12, 31, 330, 23, 59, 59, 999}, "20241231", "235959.999", "+0530"},
        {"five-digit year, zone behind", "YST+3", 253402311600, 0, "",
         "     Running Time:  1/ 1/****   0: 0", {10000, 1, 1, -180, 0, 0, 0, 0}, "****0101", "000000.000",
         "-0300"},
        {"clock fails", nullptr, 0, 0, "", "     Running Time: **/**/****  **:**",
         {na, na, na, na, na, na, na, na}, "        ", "          ", "     "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_dir dir;
        if (!c.old_log.empty()) dir.d.put("OUTQELTA", c.old_log);
        fixed_clock::set(c.tz, c.seconds, c.nanoseconds);
        mod_comp::init();
        EXPECT_EQ(dir.log(), banner + c.time_record + "\n");
        EXPECT_EQ(std::vector<std::int32_t>(mod_comp::VALUES, mod_comp::VALUES + 8), c.values);
        EXPECT_EQ(text(mod_comp::DATE, 8), c.date);
        EXPECT_EQ(text(mod_comp::TIME, 10), c.time);
        EXPECT_EQ(text(mod_comp::ZONE, 5), c.zone);
    }
}

TEST(RunLog, SecondInitAppendsToTheConnectedLog) {
    log_dir dir;
    fixed_clock::set("UTC0", fixed_clock::march_7_2024_0905, 0);
    mod_comp::init();
    // One day and ten minutes on, so 3/7 9:05 becomes 3/8 9:15. The log is not read between the
    // two calls, since that would close the unit and the second init would no longer find it
    // connected.
    fixed_clock::set("UTC0", fixed_clock::march_7_2024_0905 + 3600 * 24 + 60 * 10, 0);
    mod_comp::init();
    EXPECT_EQ(dir.log(), banner + "     Running Time:  3/ 7/2024   9: 5\n" + banner +
                             "     Running Time:  3/ 8/2024   9:15\n");
}

TEST(RunLog, ClosingBannerFollowsTheStartRecords) {
    // The total is printed with three decimals in twelve columns: 12.3456 becomes 12.346 after six
    // blanks, while 123456789.000 needs thirteen and turns into twelve stars.
    const struct {
        double total;
        const char* record;
    } cases[] = {
        {12.3456, "   Total CPU time used (sec):       12.346"},
        {123456789.0, "   Total CPU time used (sec): ************"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        log_dir dir;
        fixed_clock::set("UTC0", fixed_clock::march_7_2024_0905, 0);
        mod_comp::init();
        mod_comp::job_completed(c.total);
        EXPECT_EQ(dir.log(), banner + "     Running Time:  3/ 7/2024   9: 5\n" +
                                 "\n   =============== Ending QELTA =================\n\n" + c.record + "\n");
    }
}

TEST(RunLog, ClosingBannerBeforeInitIsAWriteFailure) {
    log_dir dir;
    try {
        mod_comp::job_completed(1.0);
        ADD_FAILURE() << "job_completed wrote to a unit that was never connected";
    } catch (const textio::io_failure& f) {
        EXPECT_EQ(f.number, textio::write_error);
        EXPECT_EQ(f.unit, mod_comp::unit_log);
        EXPECT_EQ(f.system_error, EBADF);
    }
    // The failed write must not have created the log file either.
    EXPECT_EQ(dir.log(), std::nullopt);
}

// Starts the stopwatch afresh (the saved values are process-wide).
void reset_stopwatch() {
    // Any state but 0 would do for a reader of the test, but -1 is what makes the next job_time
    // take the first-call path; that call sets FIRST to 0 and stores its reading in TIME0.
    mod_comp::FIRST = -1;
    mod_comp::TIME0 = 0.0;
}

double process_cpu_seconds() {
    struct timespec t {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void spin_for_cpu_seconds(double s) {
    // Volatile keeps the compiler from dropping the counting loop; sleeping instead would use no
    // processor time.
    volatile std::uint64_t x = 0;
    const double until = process_cpu_seconds() + s;
    while (process_cpu_seconds() < until)
        for (int i = 0; i < 10000; ++i) x = x + 1;
}

double wall_seconds() {
    struct timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

TEST(Stopwatch, FirstCallIsZeroAndLaterCallsCountProcessorTimeSinceIt) {
    reset_stopwatch();
    spin_for_cpu_seconds(0.01);  // time consumed before the first call does not count
    // Taken before the first job_time, and the closing reading after the second, so the wall
    // interval encloses the measured one. A process with one busy thread cannot use more processor
    // time than that.
    const double wall_start = wall_seconds();
    EXPECT_EQ(mod_comp::job_time(), 0.0);
    EXPECT_EQ(mod_comp::FIRST, 0);
    EXPECT_GT(mod_comp::TIME0, 0.0);
    spin_for_cpu_seconds(0.05);
    const double later = mod_comp::job_time();
    const double wall = wall_seconds() - wall_start;
    EXPECT_GT(later, 0.0);
    EXPECT_LT(later, wall);
    EXPECT_EQ(mod_comp::FIRST, 0);
}

// A resource-usage query that answers from a list of readings; a reading with
// user seconds -1 stands for a failed query.
struct reading {
    long user_s, user_us, system_s, system_us;
};
// The query is a plain function pointer and can carry no state, so its script, position and record
// live at namespace scope and are reset for each case.
std::vector<reading> readings;
std::size_t next_reading = 0;
std::vector<int> asked_who;

int scripted_usage(int who, struct rusage* usage) {
    asked_who.push_back(who);
    // Throws out_of_range if job_time queries more often than the script provides. The caller was
    // recorded before this, so failed queries count in asked_who too.
    const reading r = readings.at(next_reading++);
    if (r.user_s < 0) return -1;
    usage->ru_utime = {r.user_s, r.user_us};
    usage->ru_stime = {r.system_s, r.system_us};
    return 0;
}

TEST(Stopwatch, SumsUserAndSystemTimeOfThisProcessAndCountsAFailedQueryAsZero) {
    // In the first case the readings are 2.1 and 4.000005, giving 1.900005. Results are compared
    // exactly, so the expected value repeats the same order of arithmetic. In the second the
    // failed query leaves a start of 0, and the next reading gives 2.0 + 0.5.
    const struct {
        const char* name;
        std::vector<reading> readings;
        std::vector<double> results;
    } cases[] = {
        // Seconds and microseconds are each summed, then combined: 1 + 1100000 / 1e6.
        {"microseconds adding up to over a second", {{1, 900000, 0, 200000}, {3, 5, 1, 0}},
         {0.0, (4.0 + 5.0 / 1000000.0) - (1.0 + 1100000.0 / 1000000.0)}},
        {"failed first query", {{-1, 0, 0, 0}, {2, 0, 0, 500000}}, {0.0, 2.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_dir dir;  // restores the real query
        reset_stopwatch();
        readings = c.readings;
        next_reading = 0;
        asked_who.clear();
        mod_comp::time_sources::resource_usage = &scripted_usage;
        std::vector<double> results;
        for (std::size_t k = 0; k < c.readings.size(); ++k) results.push_back(mod_comp::job_time());
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(asked_who, std::vector<int>(c.readings.size(), RUSAGE_SELF));
    }
}

TEST(Fstop, WritesTheFramedMessageAndStopsWithStatusZero) {
    const std::string message = "     halt 1    \n";  // all ten characters, trailing blanks kept
    const struct {
        const char* mode;
        int status;
        std::string out;
        std::optional<std::string> log;
        std::vector<std::string> err_lines;
    } cases[] = {
        {"stdout", 0, frame + message + frame, std::nullopt, {}},
        {"log", 0, "",
         banner + "     Running Time:  3/ 7/2024   9: 5\n" + "\n   =============== Ending QELTA =================\n" +
             "\n   Total CPU time used (sec):       12.346\n" + frame + message + frame,
         {}},
        {"unconnected", 38, "", std::nullopt,
         {"forrtl: Bad file descriptor", "forrtl: severe (38): error during write, unit 3, file "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        scratch_dir d;
        // fstop ends its process, so each mode needs a run of its own.
        const run_result r = run_program(MOD_COMP_PROBE, d.path, {c.mode});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(d.get("OUTQELTA"), c.log);
        if (c.err_lines.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            const auto l = lines(r.err);
            ASSERT_GE(l.size(), c.err_lines.size());
            // Only the leading lines are compared, as more may follow them; the size check above
            // keeps the end iterator within range.
            EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + static_cast<std::ptrdiff_t>(c.err_lines.size())), c.err_lines);
        }
    }
}

}  // namespace

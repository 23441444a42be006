// A batch told to stop, whole processes: SIGTERM, SIGHUP and a second SIGINT
// stop the running conversions, SIGKILL of the parent leaves no process of the
// run behind, a killed child's or worker's input fails, and a low process limit
// costs no input. Conversions are held on FIFO inputs that the test never (or
// only later) writes; every process of a run carries a mark in its environment,
// which is how the test finds them in /proc.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support.hpp"

using namespace testing_support;

namespace {

const std::string gan = example_file("gan", "POSCAR");
const std::string gan_stru = example_file("gan", "STRU");
const std::string old_stru = "STRU of an earlier run\n";

struct run_process {
    pid_t pid;
    pid_t ppid;
};

// The live processes whose environment holds the mark (zombies are not).
std::vector<run_process> processes_of(const std::string& mark) {
    std::vector<run_process> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = slurp("/proc/" + name + "/stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 > stat.size() || stat[close + 2] == 'Z') continue;
        const std::string environ = slurp("/proc/" + name + "/environ");
        if (environ.find(mark + '\0') == std::string::npos) continue;
        found.push_back({std::stoi(name), std::stoi(stat.substr(close + 4))});
    }
    return found;
}

// Polls until the condition holds, for at most ten seconds.
bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 1000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// True when the process holds no pending signal s (its handler has run).
bool delivered(pid_t pid, int s) {
    std::istringstream status(slurp("/proc/" + std::to_string(pid) + "/status"));
    const unsigned long long bit = 1ULL << (s - 1);
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
            if ((std::stoull(line.substr(7), nullptr, 16) & bit) != 0) return false;
        }
    }
    return true;
}

// velkorin started in the background, in a process group of its own (as a shell
// starts a job), its standard error kept, every process of it marked.
struct background_run {
    scratch_dir io;
    std::string mark;
    pid_t pid = -1;

    background_run(const std::string& dir, const std::vector<std::string>& args) {
        static int runs = 0;
        mark = "VELKORIN_TEST_RUN=" + std::to_string(::getpid()) + "-" + std::to_string(++runs);
        const std::string err = io.file("err");
        pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            const int n = ::open("/dev/null", O_RDONLY);
            if (e < 0 || n < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
            ::dup2(n, 0);
            ::dup2(n, 1);
            ::dup2(e, 2);
            ::putenv(mark.data());
            std::vector<std::string> argv = {VELKORIN_BIN};
            argv.insert(argv.end(), args.begin(), args.end());
            std::vector<char*> cargv;
            for (auto& a : argv) cargv.push_back(a.data());
            cargv.push_back(nullptr);
            ::execv(cargv[0], cargv.data());
            ::_exit(127);
        }
        ::setpgid(pid, pid);
    }
    ~background_run() {
        for (const run_process& p : processes()) ::kill(p.pid, SIGKILL);  // after a failed check
        if (pid > 0) finish();
    }
    std::vector<run_process> processes() const { return processes_of(mark); }
    // Waits until the parent, its workers and their children are all there.
    bool running(std::size_t workers, std::size_t children) const {
        return eventually([&] { return processes().size() == 1 + workers + children; });
    }
    // The run's processes but the parent, whose parent is `of`.
    std::vector<pid_t> children_of(pid_t of) const {
        std::vector<pid_t> v;
        for (const run_process& p : processes())
            if (p.ppid == of && p.pid != pid) v.push_back(p.pid);
        return v;
    }
    // The exit status, or 128 + the signal that ended it.
    int finish() {
        int ws = 0;
        while (::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        return exit_status(ws);
    }
    std::string err() const { return slurp(io.file("err")); }
};

// A directory holding a FIFO as its POSCAR and a writer that has not written:
// a conversion of it waits until the test writes or the conversion is stopped.
struct held_input {
    int writer = -1;
    held_input(const scratch_dir& d, const std::string& name) {
        std::filesystem::create_directories(d.file(name));
        writer = fifo_with_writer(d.file(name + "/POSCAR"));
    }
    ~held_input() { release(); }
    void release() {
        if (writer >= 0) ::close(writer);
        writer = -1;
    }
    void write_and_release(const std::string& text) {
        EXPECT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        release();
    }
};

void put_inputs(const scratch_dir& d, const std::vector<std::string>& dirs) {
    for (const std::string& name : dirs) {
        std::filesystem::create_directories(d.file(name));
        d.put(name + "/POSCAR", gan);
    }
}

std::string not_started_line(const std::string& input) {
    return "{\"input\": \"" + input + "\", \"output\": null, \"status\": null, \"message\": \"not started (interrupted)\", \"labels_from\": null}\n";
}

struct stop_row {
    const char* what;
    std::vector<int> signals;  // sent one after the other, each once the parent has taken the one before
    bool to_group;             // as a terminal sends Ctrl-C
    int status;
};

// Two conversions held, two inputs waiting: the held ones are stopped, the
// waiting ones never start, and every input is reported as not started.
TEST(BatchSignals, StopSignalsStopRunningConversions) {
    const std::vector<stop_row> rows = {
        {"SIGTERM", {SIGTERM}, false, 143},
        {"SIGHUP", {SIGHUP}, false, 129},
        {"second SIGINT to the group", {SIGINT, SIGINT}, true, 130},
        {"SIGINT, then SIGTERM", {SIGINT, SIGTERM}, false, 143},
    };
    for (const stop_row& r : rows) {
        SCOPED_TRACE(r.what);
        scratch_dir d;
        held_input f1(d, "f1"), f2(d, "f2");
        put_inputs(d, {"a", "b"});
        background_run run(d.path, {"-j", "2", "f1", "f2", "a", "b", "--report", "report.json"});
        ASSERT_TRUE(run.running(2, 2));
        for (const int s : r.signals) {
            ::kill(r.to_group ? -run.pid : run.pid, s);
            ASSERT_TRUE(eventually([&] { return delivered(run.pid, s); }));
        }
        EXPECT_EQ(run.finish(), r.status);
        EXPECT_TRUE(run.processes().empty());
        EXPECT_EQ(run.err(), "velkorin: 0 converted, 0 failed, 4 not started (interrupted)\n");
        EXPECT_EQ(d.get("report.json"),
                  not_started_line("f1") + not_started_line("f2") + not_started_line("a") + not_started_line("b"));
        for (const char* stru : {"f1/STRU", "f2/STRU", "a/STRU", "b/STRU"}) EXPECT_FALSE(d.get(stru)) << stru;
    }
}

// One SIGINT: the running conversion finishes, and the summary says that none
// was left unstarted.
TEST(BatchSignals, OneInterruptLetsTheLastConversionFinish) {
    scratch_dir d;
    put_inputs(d, {"a"});
    held_input f(d, "f");
    background_run run(d.path, {"-j", "1", "a", "f", "--report", "report.json"});
    ASSERT_TRUE(eventually([&] { return d.get("a/STRU").has_value(); }));
    ASSERT_TRUE(run.running(1, 1));
    ::kill(-run.pid, SIGINT);
    ASSERT_TRUE(eventually([&] { return delivered(run.pid, SIGINT); }));
    f.write_and_release(gan);
    EXPECT_EQ(run.finish(), 130);
    EXPECT_EQ(run.err(), "velkorin: 2 converted, 0 failed, 0 not started (interrupted)\n");
    EXPECT_EQ(d.get("a/STRU"), gan_stru);
    EXPECT_EQ(d.get("f/STRU"), gan_stru);
    EXPECT_EQ(d.get("report.json"), "{\"input\": \"a\", \"output\": \"a/STRU\", \"status\": 0, \"message\": \"\", \"labels_from\": \"names line\"}\n"
                                    "{\"input\": \"f\", \"output\": \"f/STRU\", \"status\": 0, \"message\": \"\", \"labels_from\": \"names line\"}\n");
}

// A stop while a child writes a STRU of 17 MB over an old one: the old STRU is
// whole and no new file is left, also when the parent is killed (its worker and
// the child then end by the parent-death signal); or, when the conversion ended
// first, the new STRU is complete and counted.
TEST(BatchSignals, StoppedWriteLeavesTheOldStruWhole) {
    const std::string poscar = grid_poscar(200000);
    const std::string full = stru_of(poscar);
    const struct {
        int signal;
        int status;
    } rows[] = {{SIGTERM, 143}, {SIGHUP, 129}, {SIGKILL, 128 + SIGKILL}};
    int stopped = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.signal);
        scratch_dir d;
        std::filesystem::create_directories(d.file("big"));
        d.put("big/POSCAR", poscar);
        d.put("big/STRU", old_stru);
        held_input f(d, "f");
        background_run run(d.path, {"-j", "2", "big", "f"});
        ASSERT_TRUE(eventually([&] {
            const auto n = new_files_in(d, "big");
            return d.get("big/STRU") == full ||
                   (!n.empty() && std::filesystem::file_size(d.file("big/" + n.front())) >= (1u << 20));
        }));
        ::kill(run.pid, r.signal);
        EXPECT_EQ(run.finish(), r.status);
        EXPECT_TRUE(eventually([&] { return run.processes().empty(); }));
        EXPECT_TRUE(new_files_in(d, "big").empty());
        const auto stru = d.get("big/STRU");
        const bool ended_first = stru == full;
        if (!ended_first) {
            EXPECT_EQ(stru, old_stru);
            ++stopped;
        }
        if (r.signal == SIGKILL) continue;
        EXPECT_EQ(run.err(), ended_first ? "velkorin: 1 converted, 0 failed, 1 not started (interrupted)\n"
                                         : "velkorin: 0 converted, 0 failed, 2 not started (interrupted)\n");
    }
    EXPECT_GT(stopped, 0) << "every conversion ended before its stop";
}

// SIGKILL to the parent: its workers and their children end on their own.
TEST(BatchSignals, NothingConvertsAfterTheParentIsKilled) {
    scratch_dir d;
    held_input f1(d, "f1"), f2(d, "f2");
    put_inputs(d, {"a", "b"});
    background_run run(d.path, {"-j", "2", "f1", "f2", "a", "b"});
    ASSERT_TRUE(run.running(2, 2));
    ::kill(run.pid, SIGKILL);
    EXPECT_EQ(run.finish(), 128 + SIGKILL);
    EXPECT_TRUE(eventually([&] { return run.processes().empty(); }));
    for (const char* stru : {"f1/STRU", "f2/STRU", "a/STRU", "b/STRU"}) EXPECT_FALSE(d.get(stru)) << stru;
}

// A child killed while converting, and a worker killed while its child
// converts: that input failed (status 128 + 9 in the report), the others are
// converted, the batch's status is 10, and the killed worker's child is gone.
TEST(BatchSignals, AKilledChildOrWorkerFailsItsInput) {
    {
        SCOPED_TRACE("child");
        scratch_dir d;
        held_input f(d, "f");
        put_inputs(d, {"a"});
        background_run run(d.path, {"-j", "1", "f", "a", "--report", "report.json"});
        ASSERT_TRUE(run.running(1, 1));
        const std::vector<pid_t> workers = run.children_of(run.pid);
        ASSERT_EQ(workers.size(), 1u);
        const std::vector<pid_t> children = run.children_of(workers.front());
        ASSERT_EQ(children.size(), 1u);
        ::kill(children.front(), SIGKILL);
        EXPECT_EQ(run.finish(), 10);
        EXPECT_EQ(run.err(), "f: killed by signal 9\nvelkorin: 1 converted, 1 failed\n");
        EXPECT_EQ(d.get("report.json"),
                  "{\"input\": \"f\", \"output\": null, \"status\": 137, \"message\": \"killed by signal 9\", \"labels_from\": null}\n"
                  "{\"input\": \"a\", \"output\": \"a/STRU\", \"status\": 0, \"message\": \"\", \"labels_from\": \"names line\"}\n");
        EXPECT_EQ(d.get("a/STRU"), gan_stru);
    }
    {
        SCOPED_TRACE("worker");
        scratch_dir d;
        held_input f(d, "f");
        put_inputs(d, {"a", "b"});
        background_run run(d.path, {"-j", "2", "f", "a", "b", "--report", "report.json"});
        // The other worker converts a and b and ends; the one holding f is left.
        ASSERT_TRUE(eventually([&] { return d.get("b/STRU").has_value(); }));
        ASSERT_TRUE(run.running(1, 1));
        const std::vector<pid_t> workers = run.children_of(run.pid);
        ASSERT_EQ(workers.size(), 1u);
        ::kill(workers.front(), SIGKILL);
        EXPECT_EQ(run.finish(), 10);
        EXPECT_TRUE(eventually([&] { return run.processes().empty(); }));
        EXPECT_EQ(run.err(), "f: its worker was killed by signal 9\nvelkorin: 2 converted, 1 failed\n");
        EXPECT_EQ(d.get("report.json"),
                  "{\"input\": \"a\", \"output\": \"a/STRU\", \"status\": 0, \"message\": \"\", \"labels_from\": \"names line\"}\n"
                  "{\"input\": \"b\", \"output\": \"b/STRU\", \"status\": 0, \"message\": \"\", \"labels_from\": \"names line\"}\n"
                  "{\"input\": \"f\", \"output\": null, \"status\": 137, \"message\": \"its worker was killed by signal "
                  "9\", \"labels_from\": null}\n");
        EXPECT_FALSE(d.get("f/STRU"));
    }
}

struct limit_row {
    const char* what;
    int processes;  // RLIMIT_NPROC of a user with no other process
    int inputs;
    int status;
    std::string err;
};

// -j 4 under a process limit, as a user with no other process: workers wait for
// a running conversion, give their input back and end, or are never started;
// an input fails only when the one worker left cannot start a child.
TEST(BatchSignals, ProcessLimitCostsNoInput) {
    if (!running_as_root()) GTEST_SKIP() << "needs root, to run as a user that has no other process";
    const std::string fail = ": no process could be started for it: Resource temporarily unavailable\n";
    const std::vector<limit_row> rows = {
        {"room for one child: workers wait for it", 6, 8, 0, "velkorin: 8 converted, 0 failed\n"},
        {"room for no child: three workers give their inputs back", 5, 8, 0, "velkorin: 8 converted, 0 failed\n"},
        {"room for two workers of four", 3, 8, 0, "velkorin: 8 converted, 0 failed\n"},
        {"room for one worker and no child", 2, 2, 10, "i0" + fail + "i1" + fail + "velkorin: 0 converted, 2 failed\n"},
    };
    for (const limit_row& r : rows) {
        SCOPED_TRACE(r.what);
        scratch_dir d;
        std::vector<std::string> args = {"-j", "4"};
        std::vector<std::string> names;
        for (int i = 0; i < r.inputs; ++i) names.push_back(std::string("i").append(std::to_string(i)));
        for (const std::string& name : names) {
            put_inputs(d, {name});
            ::chmod(d.file(name).c_str(), 0777);
            args.push_back(name);
        }
        // A user id no other process has (from this test's process id, so that
        // copies of the test running at once differ): the limit counts every
        // process of the user.
        const std::string user = std::to_string(200000 + ::getpid() % 100000);
        const run_result got = run_velkorin(d.path, args,
                                            {"prlimit", "--nproc=" + std::to_string(r.processes), "setpriv",
                                             "--reuid=" + user, "--regid=" + user, "--clear-groups", "--"});
        EXPECT_EQ(got.status, r.status);
        EXPECT_EQ(got.err, r.err);
        for (const std::string& name : names) {
            const auto stru = d.get(name + "/STRU");
            if (r.status == 0) {
                EXPECT_EQ(stru, gan_stru) << name;
            } else {
                EXPECT_FALSE(stru) << name;
            }
        }
    }
}

}  // namespace

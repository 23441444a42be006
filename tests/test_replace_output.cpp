// Whole-process tests of STRU replaced whole: a run stopped by a signal while it
// writes, a full file system, symbolic and hard links, special outputs, kept
// permission bits, a directory that is not writable, a refused rename, and a
// batch over old outputs.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "support.hpp"

using namespace testing_support;

namespace {

const std::string old_stru = "STRU of an earlier run\n";

const std::string gan = example_file("gan", "POSCAR");
const std::string gan_stru = example_file("gan", "STRU");

struct stat_result {
    bool ok = false;
    struct stat st {};
};
stat_result lstat_of(const std::string& path) {
    stat_result r;
    r.ok = ::lstat(path.c_str(), &r.st) == 0;
    return r;
}

// Waits until the new file in dir holds at least `bytes` (at least exists when
// 0); false when the program ended first.
bool wait_for_new_file(pid_t pid, const scratch_dir& d, long long bytes, int& ws) {
    for (;;) {
        for (const std::string& n : new_files_in(d)) {
            const stat_result s = lstat_of(d.file(n));
            if (s.ok && s.st.st_size >= bytes) return true;
        }
        if (::waitpid(pid, &ws, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// A stop signal at several points of the write of a 17 MB STRU (the buffer is
// written out a megabyte at a time): the old STRU and the old report stay whole
// and no new file is left, or, when the run ended first, the new STRU is
// complete. SIGKILL leaves the old STRU whole too, and at most its new file. An
// ignored SIGHUP (nohup) stays ignored.
TEST(ReplaceOutput, StopSignalsDuringTheWriteLeaveTheOldStruWhole) {
    const std::string poscar = grid_poscar(200000);
    const std::string full = stru_of(poscar);
    ASSERT_GT(full.size(), 16u << 20);

    struct kill_case {
        const char* what;
        int signal;
        long long at_bytes;  // -1: at once, before the new file can exist
        bool with_report;
        bool ignored;  // the signal is ignored when the program starts
    } cases[] = {
        {"SIGTERM at once", SIGTERM, -1, false, false},
        {"SIGTERM when the new file appears", SIGTERM, 0, false, false},
        {"SIGTERM after 1 MiB", SIGTERM, 1 << 20, true, false},
        {"SIGINT after 1 MiB", SIGINT, 1 << 20, false, false},
        {"SIGHUP after 8 MiB", SIGHUP, 8 << 20, true, false},
        {"SIGINT after 8 MiB", SIGINT, 8 << 20, false, false},
        {"SIGKILL after 4 MiB", SIGKILL, 4 << 20, false, false},
        {"SIGHUP ignored, after 1 MiB", SIGHUP, 1 << 20, false, true},
    };
    int stopped = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir d;
        d.put("POSCAR", poscar);
        d.put("STRU", old_stru);
        if (c.with_report) d.put("report.json", "old report\n");
        std::vector<std::string> args;
        if (c.with_report) args = {"--report", "report.json"};
        const std::vector<std::string> prefix =
            c.ignored ? std::vector<std::string>{"sh", "-c", "trap '' HUP; exec \"$0\" \"$@\""} : std::vector<std::string>{};
        const pid_t pid = start_program(VELKORIN_BIN, d.path, args, prefix);
        int ws = 0;
        bool running = true;
        if (c.at_bytes >= 0) running = wait_for_new_file(pid, d, c.at_bytes, ws);
        if (running) {
            ::kill(pid, c.signal);
            ::waitpid(pid, &ws, 0);
        }
        const int status = exit_status(ws);
        const auto stru = d.get("STRU");
        const std::vector<std::string> left = new_files_in(d);
        if (c.ignored) {
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(stru == full);
            EXPECT_TRUE(left.empty());
            continue;
        }
        if (status == 128 + c.signal) {
            ++stopped;
            EXPECT_EQ(stru, old_stru);
            if (c.signal == SIGKILL) {
                EXPECT_LE(left.size(), 1u);
            } else {
                EXPECT_TRUE(left.empty()) << left.front();
            }
            if (c.with_report) {
                EXPECT_EQ(d.get("report.json"), "old report\n");
            }
        } else {
            EXPECT_EQ(status, 0) << "ended by neither the signal nor a conversion";
            EXPECT_TRUE(stru == full) << "STRU is neither the old one nor the new one, " << stru->size() << " bytes";
            EXPECT_TRUE(left.empty());
        }
    }
    // The points are chosen so that most stops land during the write.
    EXPECT_GE(stopped, 4);
}

// A file system too small for the new STRU (a tmpfs in a private mount
// namespace; needs root): the write is refused, the old STRU stays whole and the
// new file is removed.
TEST(ReplaceOutput, FullFileSystemLeavesTheOldStruWhole) {
    if (!running_as_root()) GTEST_SKIP() << "a tmpfs mount needs root; not root here";
    scratch_dir d;
    {
        auto probe = run_program("unshare", d.path, {"-m", "sh", "-c", "mount -t tmpfs -o size=64k tmpfs . 2>&1"});
        if (probe.status != 0) GTEST_SKIP() << "no private mount possible here: " << probe.out;
    }
    d.put("POSCAR", grid_poscar(2000));  // a STRU of about 180 KB
    d.put("STRU", old_stru);
    ASSERT_EQ(::mkdir(d.file("fs").c_str(), 0777), 0);
    const std::string script =
        "mount -t tmpfs -o size=128k tmpfs fs && cp POSCAR STRU fs/ && cd fs && \"$0\"; s=$?; "
        "cp STRU ../STRU.after; ls -A > ../names.after; exit $s";
    const run_result r = run_program("unshare", d.path, {"-m", "sh", "-c", script, VELKORIN_BIN});
    EXPECT_EQ(r.status, 38) << r.err;
    const auto l = lines(r.err);
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[0], "forrtl: No space left on device");
    EXPECT_EQ(l[1], "forrtl: severe (38): error during write, unit 11, file " + d.file("fs/STRU"));
    EXPECT_EQ(d.get("STRU.after"), old_stru);
    EXPECT_EQ(d.get("names.after"), "POSCAR\nSTRU\n");
}

// Links named STRU, outputs that are not regular files, and paths under /dev
// and /proc: which are replaced (the name itself), which are written through.
TEST(ReplaceOutput, LinksAndSpecialOutputs) {
    struct link_case {
        const char* what;
        std::function<void(const scratch_dir&)> setup;
        std::vector<std::string> args;
        std::string stru;       // the name written
        bool replaced;          // it is then a regular file holding the STRU
        bool on_stdout;         // the STRU went to standard output
        std::vector<std::pair<std::string, std::string>> kept;  // other files and the bytes they keep
        std::vector<std::string> names;  // the names in the STRU's directory afterwards
    } cases[] = {
        {"a link to a file", [](const scratch_dir& d) {
             d.put("keep.txt", "kept\n");
             ::symlink("keep.txt", d.file("STRU").c_str());
         }, {}, "STRU", true, false, {{"keep.txt", "kept\n"}}, {"POSCAR", "STRU", "keep.txt"}},
        {"a link to nothing", [](const scratch_dir& d) { ::symlink("gone/STRU", d.file("STRU").c_str()); },
         {}, "STRU", true, false, {}, {"POSCAR", "STRU"}},
        {"a link into another directory", [](const scratch_dir& d) {
             ::mkdir(d.file("a").c_str(), 0777);
             ::mkdir(d.file("b").c_str(), 0777);
             d.put("a/POSCAR", gan);
             d.put("b/STRU", "b's STRU\n");
             ::symlink("../b/STRU", d.file("a/STRU").c_str());
         }, {"a"}, "a/STRU", true, false, {{"b/STRU", "b's STRU\n"}}, {"POSCAR", "STRU"}},
        {"a hard link", [](const scratch_dir& d) {
             d.put("other", old_stru);
             ::link(d.file("other").c_str(), d.file("STRU").c_str());
         }, {}, "STRU", true, false, {{"other", old_stru}}, {"POSCAR", "STRU", "other"}},
        {"a link to /dev/stdout, a regular file here", [](const scratch_dir& d) {
             ::symlink("/dev/stdout", d.file("STRU").c_str());
         }, {}, "STRU", false, true, {}, {"POSCAR", "STRU"}},
        {"links on to /proc/self/fd/1", [](const scratch_dir& d) {
             ::symlink("/proc/self/fd/1", d.file("hop").c_str());
             ::symlink("hop", d.file("STRU").c_str());
         }, {}, "STRU", false, true, {}, {"POSCAR", "STRU", "hop"}},
        {"-o /dev/stdout", [](const scratch_dir&) {}, {"-o", "/dev/stdout"}, "", false, true, {}, {"POSCAR"}},
        {"-o /proc/self/fd/1", [](const scratch_dir&) {}, {"-o", "/proc/self/fd/1"}, "", false, true, {}, {"POSCAR"}},
        {"a link to /dev/null", [](const scratch_dir& d) { ::symlink("/dev/null", d.file("STRU").c_str()); },
         {}, "STRU", false, false, {}, {"POSCAR", "STRU"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir d;
        d.put("POSCAR", gan);
        c.setup(d);
        const run_result r = run_velkorin(d.path, c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.on_stdout ? gan_stru : "");
        if (!c.stru.empty()) {
            const stat_result s = lstat_of(d.file(c.stru));
            ASSERT_TRUE(s.ok);
            EXPECT_EQ(S_ISREG(s.st.st_mode), c.replaced);
            if (c.replaced) {
                EXPECT_EQ(d.get(c.stru), gan_stru);
            }
        }
        for (const auto& [name, bytes] : c.kept) EXPECT_EQ(d.get(name), bytes) << name;
        const std::string sub = c.stru.find('/') == std::string::npos ? "" : c.stru.substr(0, c.stru.find('/'));
        EXPECT_EQ(d.names(sub), c.names);
    }
    for (const std::string dir : {"/dev", "/proc/self/fd"}) {
        bool found = false;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            found = found || is_new_file(e.path().filename().string());
        EXPECT_FALSE(found) << "a new file in " << dir;
    }
}

// A batch over old outputs, with one worker and with several: each STRU is
// replaced (a link as the link, a hard link as a new inode) and once the run has
// ended the old files are gone and no new file is left in any directory; the
// files linked to the old STRUs keep their bytes.
TEST(ReplaceOutput, ABatchRemovesEveryOldStru) {
    struct dir_case {
        const char* name;
        std::function<void(const scratch_dir&, const std::string&)> setup;  // of STRU in that directory
        std::vector<std::pair<std::string, std::string>> kept;              // other files and their bytes
        std::vector<std::string> names;                                     // in the directory afterwards
    };
    const std::vector<dir_case> cases = {
        {"plain", [](const scratch_dir& d, const std::string& dir) { d.put(dir + "/STRU", old_stru); }, {},
         {"POSCAR", "STRU"}},
        {"none", [](const scratch_dir&, const std::string&) {}, {}, {"POSCAR", "STRU"}},
        {"hard", [](const scratch_dir& d, const std::string& dir) {
             d.put(dir + "/other", old_stru);
             ::link(d.file(dir + "/other").c_str(), d.file(dir + "/STRU").c_str());
         }, {{"other", old_stru}}, {"POSCAR", "STRU", "other"}},
        {"link", [](const scratch_dir& d, const std::string& dir) {
             d.put(dir + "/keep.txt", "kept\n");
             ::symlink("keep.txt", d.file(dir + "/STRU").c_str());
         }, {{"keep.txt", "kept\n"}}, {"POSCAR", "STRU", "keep.txt"}},
    };
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        scratch_dir d;
        std::vector<std::string> args = {"-j", jobs};
        std::vector<std::string> dirs;
        for (int round = 0; round < 3; ++round)
            for (const dir_case& c : cases) {
                const std::string dir = c.name + std::to_string(round);
                std::filesystem::create_directories(d.file(dir));
                d.put(dir + "/POSCAR", gan);
                c.setup(d, dir);
                args.push_back(dir);
            }
        const run_result r = run_velkorin(d.path, args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "velkorin: 12 converted, 0 failed\n");
        for (int round = 0; round < 3; ++round)
            for (const dir_case& c : cases) {
                const std::string dir = c.name + std::to_string(round);
                SCOPED_TRACE(dir);
                const stat_result s = lstat_of(d.file(dir + "/STRU"));
                ASSERT_TRUE(s.ok);
                EXPECT_TRUE(S_ISREG(s.st.st_mode));
                EXPECT_EQ(d.get(dir + "/STRU"), gan_stru);
                for (const auto& [name, bytes] : c.kept) EXPECT_EQ(d.get(dir + "/" + name), bytes) << name;
                EXPECT_EQ(d.names(dir), c.names);
            }
    }
}

// Permission bits and owner: a replaced STRU keeps its bits (a link's, its
// target's) and belongs to whoever ran the program; a directory that is not
// writable holding a writable STRU has it written in place; a rename refused
// (a sticky directory, STRU another user's) is failure 30 and keeps STRU.
TEST(ReplaceOutput, PermissionBitsOwnersAndDirectoriesNotWritable) {
    const std::string traceback_header =
        "Image              PC                Routine            Line        Source             ";
    struct mode_case {
        const char* what;
        mode_t dir_mode;    // 0: as made (0777)
        mode_t stru_mode;   // of the old STRU
        bool stru_linked;   // STRU a link to the old file
        bool unprivileged;  // run as another user than the files' owner
        int status;
        std::vector<std::string> err;  // the lines before the traceback header
        bool new_bytes;                // STRU then holds the new STRU, else the old one
        mode_t want_mode;
        bool same_inode;    // written in place
        bool owned_by_runner;
    } cases[] = {
        {"bits kept", 0, 0604, false, false, 0, {}, true, 0604, false, false},
        {"a link's target's bits", 0, 0600, true, false, 0, {}, true, 0600, false, false},
        {"owner becomes the runner", 0, 0666, false, true, 0, {}, true, 0666, false, true},
        {"directory not writable, STRU writable: in place", 0555, 0666, false, true, 0, {}, true, 0666, true, false},
        {"directory not writable, STRU read-only: 47", 0555, 0444, false, true, 47,
         {"forrtl: severe (47): write to READONLY file, unit 11, file %s"}, false, 0444, true, false},
        {"sticky directory, another's STRU: the rename is refused", 01777, 0666, false, true, 30,
         {"forrtl: Operation not permitted", "forrtl: severe (30): open failure, unit 11, file %s"}, false, 0666,
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unprivileged && !running_as_root()) {
            // Without root the files cannot belong to someone else.
            continue;
        }
        scratch_dir d;
        d.put("POSCAR", gan);
        const std::string old_name = c.stru_linked ? "old" : "STRU";
        d.put(old_name, old_stru);
        ASSERT_EQ(::chmod(d.file(old_name).c_str(), c.stru_mode), 0);
        if (c.stru_linked) {
            ASSERT_EQ(::symlink("old", d.file("STRU").c_str()), 0);
        }
        const stat_result before = lstat_of(d.file(old_name));
        if (c.dir_mode != 0) {
            ASSERT_EQ(::chmod(d.path.c_str(), c.dir_mode), 0);
        }
        const run_result r = run_velkorin(d.path, {}, c.unprivileged ? unprivileged_prefix() : std::vector<std::string>{});
        ::chmod(d.path.c_str(), 0777);
        EXPECT_EQ(r.status, c.status) << r.err;
        const auto l = lines(r.err);
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        }
        ASSERT_GE(l.size(), c.err.empty() ? 0 : c.err.size() + 1);
        for (std::size_t i = 0; i < c.err.size(); ++i) {
            std::string want = c.err[i];
            if (auto at = want.find("%s"); at != std::string::npos) want.replace(at, 2, d.file("STRU"));
            EXPECT_EQ(l[i], want);
        }
        if (!c.err.empty()) {
            EXPECT_EQ(l[c.err.size()], traceback_header);
        }
        EXPECT_EQ(d.get("STRU"), c.new_bytes ? gan_stru : old_stru);
        const stat_result after = lstat_of(d.file("STRU"));
        ASSERT_TRUE(after.ok);
        EXPECT_EQ(after.st.st_mode & 07777, c.want_mode);
        EXPECT_EQ(after.st.st_ino == before.st.st_ino, c.same_inode);
        if (c.owned_by_runner) {
            EXPECT_EQ(after.st.st_uid, 65534u);
        }
        EXPECT_TRUE(new_files_in(d).empty());
    }
}

}  // namespace

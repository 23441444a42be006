// Whole-process tests of the run frame: how STRU is connected, how failures of
// the output end the run, and what a run leaves behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include "support.hpp"

using namespace testing_support;

namespace {

const char* const gan_poscar =
    "Example cell\n 2.0\n   1.5   0.0   0.0\n   0.0   1.5   0.0\n   0.0   0.0   2.0\n"
    "   Ga    N\n   1     2\nDirect\n  0.0  0.0  0.0\n  0.5  0.5  0.25\n  0.5  0.5  0.75\n";

std::string severe_line(int number, const std::string& text, int unit, const std::string& file) {
    return "forrtl: severe (" + std::to_string(number) + "): " + text + ", unit " + std::to_string(unit) +
           ", file " + file;
}

mode_t mode_of(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(RunFrame, CreatesStruWithModeFromUmask) {
    scratch_dir d;
    d.put("POSCAR", gan_poscar);
    auto r = run_velkorin(d.path, {}, {"sh", "-c", "umask 027; exec \"$0\" \"$@\""});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(d.get("STRU").has_value());
    EXPECT_EQ(mode_of(d.file("STRU")), 0640u);
}

TEST(RunFrame, LongerOldStruIsCutAndRunsAreRepeatable) {
    scratch_dir d;
    d.put("POSCAR", gan_poscar);
    d.put("STRU", std::string(100000, 'x'));
    ASSERT_EQ(run_velkorin(d.path).status, 0);
    auto first = d.get("STRU");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->find('x'), std::string::npos);
    ASSERT_EQ(run_velkorin(d.path).status, 0);
    EXPECT_EQ(d.get("STRU"), first);
}

TEST(RunFrame, MissingPoscarRefusesAndLeavesStruAlone) {
    scratch_dir d;
    d.put("STRU", "old\n");
    auto r = run_velkorin(d.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error: file = POSCAR is not found, ABORTING!\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(d.get("STRU"), "old\n");
}

TEST(RunFrame, StruThatIsADirectoryIsAnOpenFailure) {
    scratch_dir d;
    d.put("POSCAR", gan_poscar);
    ASSERT_EQ(::mkdir(d.file("STRU").c_str(), 0755), 0);
    auto r = run_velkorin(d.path);
    EXPECT_EQ(r.status, 30);
    auto l = lines(r.err);
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l[0], "forrtl: Is a directory");
    EXPECT_EQ(l[1], severe_line(30, "open failure", 11, d.file("STRU")));
    EXPECT_EQ(l[2], "Image              PC                Routine            Line        Source             ");
    EXPECT_EQ(r.out, "");
}

TEST(RunFrame, StruLinkedToAFullDeviceIsAWriteError) {
    scratch_dir d;
    d.put("POSCAR", gan_poscar);
    ASSERT_EQ(::symlink("/dev/full", d.file("STRU").c_str()), 0);
    auto r = run_velkorin(d.path);
    EXPECT_EQ(r.status, 38);
    auto l = lines(r.err);
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[0], "forrtl: No space left on device");
    EXPECT_EQ(l[1], severe_line(38, "error during write", 11, d.file("STRU")));
}

// Root ignores permission bits, so these run the program as an unprivileged user.
TEST(RunFrame, ReadOnlyStruIsRefusedAtTheFirstWriteAndKept) {
    scratch_dir d;
    d.put("POSCAR", gan_poscar);
    d.put("STRU", "old content\n");
    ASSERT_EQ(::chmod(d.file("STRU").c_str(), 0444), 0);
    auto r = run_velkorin(d.path, {}, unprivileged_prefix());
    EXPECT_EQ(r.status, 47) << r.err;
    auto l = lines(r.err);
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[0], severe_line(47, "write to READONLY file", 11, d.file("STRU")));
    EXPECT_EQ(l[1].substr(0, 5), "Image");
    EXPECT_EQ(d.get("STRU"), "old content\n");
}

TEST(RunFrame, UnwritableDirectoryWithoutStruIsPermissionDenied) {
    scratch_dir d;
    d.put("POSCAR", gan_poscar);
    ASSERT_EQ(::chmod(d.path.c_str(), 0555), 0);
    auto r = run_velkorin(d.path, {}, unprivileged_prefix());
    ::chmod(d.path.c_str(), 0777);
    EXPECT_EQ(r.status, 9) << r.err;
    auto l = lines(r.err);
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[0], "forrtl: Permission denied");
    EXPECT_EQ(l[1], severe_line(9, "permission to access file denied", 11, d.file("STRU")));
    EXPECT_FALSE(d.get("STRU").has_value());
}

TEST(RunFrame, UnreadablePoscarIsPermissionDenied) {
    scratch_dir d;
    d.put("POSCAR", gan_poscar);
    ASSERT_EQ(::chmod(d.file("POSCAR").c_str(), 0), 0);
    auto r = run_velkorin(d.path, {}, unprivileged_prefix());
    EXPECT_EQ(r.status, 9) << r.err;
    auto l = lines(r.err);
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[0], "forrtl: Permission denied");
    EXPECT_EQ(l[1], severe_line(9, "permission to access file denied", 2, d.file("POSCAR")));
    EXPECT_FALSE(d.get("STRU").has_value());
}

TEST(RunFrame, PoscarThatIsADirectoryIsAnOpenFailure) {
    scratch_dir d;
    ASSERT_EQ(::mkdir(d.file("POSCAR").c_str(), 0755), 0);
    auto r = run_velkorin(d.path);
    EXPECT_EQ(r.status, 30);
    auto l = lines(r.err);
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[0], "forrtl: Is a directory");
    EXPECT_EQ(l[1], severe_line(30, "open failure", 2, d.file("POSCAR")));
    EXPECT_FALSE(d.get("STRU").has_value());
}

TEST(RunFrame, DanglingPoscarLinkIsNotFound) {
    scratch_dir d;
    ASSERT_EQ(::symlink("nowhere", d.file("POSCAR").c_str()), 0);
    auto r = run_velkorin(d.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error: file = POSCAR is not found, ABORTING!\n");
}

TEST(RunFrame, PoscarThatIsAFifoWithoutWriterEndsAtEndOfFile) {
    scratch_dir d;
    ASSERT_EQ(::mkfifo(d.file("POSCAR").c_str(), 0644), 0);
    auto r = run_velkorin(d.path, {}, {"timeout", "20"});  // a hang shows as status 124
    EXPECT_EQ(r.status, 24);
    EXPECT_EQ(first_line(r.err), severe_line(24, "end-of-file during read", 2, d.file("POSCAR")));
    EXPECT_FALSE(d.get("STRU").has_value());
}

// A STRU that is a FIFO is opened for writing only: with a reader the records
// go to it; without one the open fails at once, and nothing waits.
TEST(RunFrame, StruThatIsAFifoNeedsAReader) {
    scratch_dir d;
    d.put("POSCAR", gan_poscar);
    ASSERT_EQ(::mkfifo(d.file("STRU").c_str(), 0644), 0);
    auto none = run_velkorin(d.path, {}, {"timeout", "20"});  // a hang shows as status 124
    EXPECT_EQ(none.status, 42);
    EXPECT_EQ(lines(none.err).at(0), "forrtl: No such device or address");
    EXPECT_EQ(lines(none.err).at(1), severe_line(42, "no such device", 11, d.file("STRU")));

    const int reader = ::open(d.file("STRU").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto fed = run_velkorin(d.path, {}, {"timeout", "20"});
    EXPECT_EQ(fed.status, 0) << fed.err;
    std::string got(4096, '\0');
    const ssize_t n = ::read(reader, got.data(), got.size());
    ::close(reader);
    got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    scratch_dir plain;
    plain.put("POSCAR", gan_poscar);
    ASSERT_EQ(run_velkorin(plain.path).status, 0);
    EXPECT_EQ(got, plain.get("STRU").value_or("none"));
}

// A POSCAR without line feeds that never ends is one record growing without
// bound: past 64 MiB it ends the run as memory that ran out does, and says
// where. (An endless device of NUL bytes is no text file: refused at once.)
TEST(RunFrame, PoscarThatNeverEndsIsOutOfMemory) {
    scratch_dir d;
    ASSERT_EQ(::symlink("/dev/zero", d.file("POSCAR").c_str()), 0);
    auto r = run_velkorin(d.path, {}, {"timeout", "60"});
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.out, "   ERROR: POSCAR is not a plain text file. Stop!!!\n");
    EXPECT_FALSE(d.get("STRU").has_value());

    scratch_dir e;
    ASSERT_EQ(::mkfifo(e.file("POSCAR").c_str(), 0600), 0);
    // The endless writer, until the reader has gone (SIGPIPE then ends it); the
    // FIFO is held open from the start, so the reader never meets an end.
    const std::string feed = "exec 3<>POSCAR; tr '\\0' x </dev/zero 3>&- >POSCAR & exec \"$@\"";
    r = run_velkorin(e.path, {}, {"timeout", "60", "sh", "-c", feed, "sh"});
    EXPECT_EQ(r.status, 41);
    const auto l = lines(r.err);
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l[0], "forrtl: severe (41): insufficient virtual memory");
    EXPECT_EQ(l.back(), "velkorin: POSCAR line 1, the title: the line is longer than 64 MiB");
    EXPECT_LT(r.peak_kib, 400 * 1024);
    EXPECT_FALSE(e.get("STRU").has_value());
}

// Runs velkorin in dir with standard output or standard error (`fd`) the write
// end of a pipe whose read end is closed, SIGPIPE at its default; the other
// stream goes to the file "other". The exit status, or 128 + signal.
int run_into_closed_pipe(const std::string& dir, int fd) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int p[2];
        if (::pipe(p) != 0 || ::chdir(dir.c_str()) != 0) ::_exit(120);
        ::close(p[0]);
        const int other = ::open("other", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (other < 0 || ::dup2(p[1], fd) < 0 || ::dup2(other, fd == 1 ? 2 : 1) < 0) ::_exit(121);
        std::signal(SIGPIPE, SIG_DFL);
        ::execl(VELKORIN_BIN, VELKORIN_BIN, static_cast<char*>(nullptr));
        ::_exit(122);
    }
    int st = 0;
    if (pid < 0 || ::waitpid(pid, &st, 0) != pid) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// Text that cannot reach its reader changes no status: a refusal line on a
// closed standard output keeps the refusal's, a diagnostic on a closed standard
// error the failure's, and a conversion (which prints nothing) still succeeds.
TEST(RunFrame, ClosedPipeOnStandardOutputOrErrorKeepsTheStatus) {
    const struct {
        const char* what;
        const char* poscar;  // null: no POSCAR
        int fd;
        int status;
        bool stru;
    } cases[] = {
        {"missing POSCAR", nullptr, 1, 1, false},
        {"overlapping atoms", "t\n1\n1 0 0\n0 1 0\n0 0 1\n2\nDirect\n0 0 0\n0 0 0\n", 1, 3, false},
        {"converted", gan_poscar, 1, 0, true},
        {"end of file in the title", "", 2, 24, false},
        {"converted, standard error closed", gan_poscar, 2, 0, true},
    };
    for (const auto& c : cases) {
        scratch_dir d;
        if (c.poscar != nullptr) d.put("POSCAR", c.poscar);
        EXPECT_EQ(run_into_closed_pipe(d.path, c.fd), c.status) << c.what;
        EXPECT_EQ(d.get("STRU").has_value(), c.stru) << c.what;
        EXPECT_EQ(d.get("other"), "") << c.what;
    }
}

}  // namespace

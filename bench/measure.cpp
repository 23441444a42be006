// Runs one command and records how it went: exit status, wall time and the peak resident set
// of the child (from wait4), for bench/run_bench. Plain C-level code keeps this wrapper's own
// footprint, which the child inherits up to its exec, at about a megabyte.
//
//   measure [-t SECONDS] RESULT_FILE COMMAND [ARGS...]
//
// RESULT_FILE receives one line: "STATUS WALL_SECONDS PEAK_KIB USER_SECONDS SYS_SECONDS", where
// STATUS is the exit status, "signal-N", or "timeout" (the child was killed after SECONDS).
// The child's standard streams are this program's.
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

volatile sig_atomic_t timed_out = 0;

void on_alarm(int) { timed_out = 1; }

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    unsigned limit = 0;
    if (argc > 2 && std::strcmp(argv[1], "-t") == 0) {
        limit = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
        arg = 3;
    }
    if (argc - arg < 2) {
        std::fputs("usage: measure [-t SECONDS] RESULT_FILE COMMAND [ARGS...]\n", stderr);
        return 2;
    }
    const char* result_path = argv[arg];
    char** command = argv + arg + 1;

    struct sigaction sa{};
    sa.sa_handler = on_alarm;  // no SA_RESTART: the alarm interrupts wait4
    sigaction(SIGALRM, &sa, nullptr);

    const double start = now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("measure: fork");
        return 2;
    }
    if (child == 0) {
        execvp(command[0], command);
        std::fprintf(stderr, "measure: cannot run %s: %s\n", command[0], std::strerror(errno));
        _exit(127);
    }
    if (limit > 0) alarm(limit);
    int status = 0;
    rusage ru{};
    for (;;) {
        if (wait4(child, &status, 0, &ru) == child) break;
        if (errno != EINTR) {
            std::perror("measure: wait4");
            return 2;
        }
        if (timed_out) kill(child, SIGKILL);
    }
    const double wall = now() - start;

    char verdict[32];
    if (timed_out)
        std::snprintf(verdict, sizeof verdict, "timeout");
    else if (WIFEXITED(status))
        std::snprintf(verdict, sizeof verdict, "%d", WEXITSTATUS(status));
    else
        std::snprintf(verdict, sizeof verdict, "signal-%d", WTERMSIG(status));
    std::FILE* f = std::fopen(result_path, "w");
    if (f == nullptr) {
        std::perror("measure: result file");
        return 2;
    }
    std::fprintf(f, "%s %.6f %ld %.6f %.6f\n", verdict, wall, ru.ru_maxrss, seconds(ru.ru_utime),
                 seconds(ru.ru_stime));
    return std::fclose(f) == 0 ? 0 : 2;
}

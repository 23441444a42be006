// The batch parent: starts up to -j spawners, reads the outcome of every input
// through one pipe as it completes, and tells it (batch_lines). It reads no
// input itself and starts no thread.
#include "velkorin/batch.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <new>
#include <string>

#include "velkorin/batch_lines.hpp"
#include "velkorin/spawner.hpp"

namespace velkorin {

namespace {

volatile std::sig_atomic_t interrupted = 0;
shared_counter* counter = nullptr;

// Inherited by the spawners and children too, where it only sets their copy of
// the flag: a Ctrl-C that reaches the whole process group lets running
// conversions finish. In the parent it also stops the spawners.
extern "C" void on_interrupt(int) {
    interrupted = 1;
    if (counter != nullptr) counter->stop.store(true);
}

void catch_interrupt() {
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    sa.sa_flags = SA_RESTART;  // reads and writes go on; the parent's read of outcomes is restarted too
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
}

// The counter the spawners take input numbers from, shared by all of them.
shared_counter* make_counter() {
    void* p = ::mmap(nullptr, sizeof(shared_counter), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    return new (p) shared_counter{};
}

// Starts the spawners; how many started.
std::size_t start_spawners(std::size_t n, const spawn_work& w) {
    std::size_t started = 0;
    for (; started < n; ++started) {
        const pid_t pid = ::fork();
        if (pid < 0) break;
        if (pid == 0) run_spawner(w);
    }
    return started;
}

}  // namespace

bool output_exists(const input& in) {
    struct stat st;
    return in.output != "-" && ::lstat(in.output.c_str(), &st) == 0;
}

unsigned available_cpus() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int n = CPU_COUNT(&set);
    return n > 0 ? static_cast<unsigned>(n) : 1;
}

int run_batch(const std::vector<input>& inputs, const command_line& c, convert_fn convert, report_file& report) {
    catch_interrupt();
    batch_lines lines(inputs, c, report);
    int fds[2];
    counter = make_counter();
    if (counter == nullptr || ::pipe2(fds, O_CLOEXEC) != 0) {
        for (std::size_t i = 0; i < inputs.size(); ++i) lines.completed(i, no_process_outcome(errno));
        return lines.finish(0, false);
    }
    const std::size_t jobs = std::min<std::size_t>(c.jobs != 0 ? c.jobs : available_cpus(), inputs.size());
    const spawn_work w{inputs, c, convert, counter, fds[1], &interrupted};
    const std::size_t spawners = start_spawners(jobs, w);
    ::close(fds[1]);
    if (spawners == 0) {
        const int e = errno;
        for (std::size_t i = 0; i < inputs.size(); ++i) lines.completed(i, no_process_outcome(e));
        return lines.finish(0, false);
    }
    std::size_t told = 0;
    outcome_reader reader{fds[0], {}};
    std::size_t index = 0;
    outcome o;
    while (next_outcome(reader, index, o)) {
        if (index >= inputs.size()) continue;
        ++told;
        if (o.skipped) {
            lines.skipped(index);
        } else {
            lines.completed(index, o);
        }
    }
    ::close(fds[0]);
    for (std::size_t i = 0; i < spawners; ++i) {
        int ws;
        while (::wait(&ws) < 0 && errno == EINTR) {
        }
    }
    return lines.finish(inputs.size() - told, interrupted != 0);
}

}  // namespace velkorin

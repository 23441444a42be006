// The batch parent: starts up to -j spawners, reads the outcome of every input
// through one pipe as it completes, and tells it (batch_lines). It reads no
// input itself and starts no thread.
#include "velkorin/batch/batch.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <vector>

#include "textio/connections.hpp"
#include "velkorin/batch/batch_lines.hpp"
#include "velkorin/batch/batch_signals.hpp"
#include "velkorin/batch/spawner.hpp"
#include "velkorin/batch/work_queue.hpp"

namespace velkorin {

namespace {

struct batch_run {
    const std::vector<input>& inputs;
    batch_lines& lines;
    work_queue& queue;
    std::unique_ptr<std::atomic<pid_t>[]> workers;  // by slot; 0 once reaped
    std::size_t slots;
};

// Starts the workers, the stop signals held meanwhile; how many started.
std::size_t start_workers(batch_run& b, const command_line& c, const int fds[2], int& error) {
    const stop_signals_held held;
    const pid_t self = ::getpid();
    std::size_t started = 0;
    for (; started < b.slots; ++started) {
        worker_starting(b.queue, started);
        const pid_t pid = ::fork();
        if (pid < 0) {
            error = errno;
            uncount_worker(b.queue, started);
            break;
        }
        if (pid == 0) {
            ::close(fds[0]);
            run_spawner({b.inputs, c, &b.queue, started, fds[1], self});
        }
        b.workers[started].store(pid);
    }
    return started;
}

struct worker_death {
    std::size_t slot;
    int signal;
};

// Reaps the workers that have ended (all of them when `all`, waiting), keeping
// the ones killed by a signal.
void reap_workers(batch_run& b, bool all, std::vector<worker_death>& killed) {
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_ALL, 0, &info, WEXITED | WNOWAIT | (all ? 0 : WNOHANG)) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (info.si_pid == 0) return;
        std::size_t k = 0;
        while (k < b.slots && b.workers[k].load() != info.si_pid) ++k;
        {
            const stop_signals_held held;  // no stop is sent to a number that is free again
            if (k < b.slots) b.workers[k].store(0);
            int ws = 0;
            while (::waitpid(info.si_pid, &ws, 0) < 0 && errno == EINTR) {
            }
        }
        if (k < b.slots && info.si_code != CLD_EXITED) killed.push_back({k, info.si_status});
    }
}

// The input a killed worker held fails, unless the run stopped it. Called once
// every record the worker wrote has been read.
void tell_deaths(batch_run& b, std::vector<worker_death>& killed) {
    for (const worker_death& d : killed) {
        const std::size_t i = worker_died(b.queue, d.slot);
        const bool stopped = b.queue.halt.load() && d.signal == SIGTERM;
        if (i != no_input && !stopped && !b.lines.told(i)) b.lines.completed(i, worker_killed_outcome(d.signal));
    }
    killed.clear();
}

void tell(batch_run& b, outcome_reader& reader) {
    std::size_t index = 0;
    outcome o;
    while (next_outcome(reader, index, o)) {
        if (index >= b.inputs.size() || b.lines.told(index)) continue;
        if (o.skipped) {
            b.lines.skipped(index);
        } else {
            b.lines.completed(index, o);
        }
    }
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

int run_batch(const std::vector<input>& inputs, const command_line& c, report_file& report) {
    batch_lines lines(inputs, c, report);
    const std::size_t jobs = std::min<std::size_t>(c.jobs != 0 ? c.jobs : available_cpus(), inputs.size());
    work_queue* queue = map_work_queue(inputs.size(), jobs);
    int fds[2];
    if (queue == nullptr || ::pipe2(fds, O_CLOEXEC) != 0) {
        for (std::size_t i = 0; i < inputs.size(); ++i) lines.completed(i, no_process_outcome(errno));
        return lines.finish(0);
    }
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);  // the parent waits in ppoll, and reads what is there
    batch_run b{inputs, lines, *queue, std::make_unique<std::atomic<pid_t>[]>(jobs), jobs};
    catch_batch_signals(*queue, b.workers.get(), jobs);
    // Found once here, every child has it without asking the system again.
    textio::working_directory();
    int error = 0;
    const std::size_t started = start_workers(b, c, fds, error);
    ::close(fds[1]);
    if (started == 0) {
        for (std::size_t i = 0; i < inputs.size(); ++i) lines.completed(i, no_process_outcome(error));
        return lines.finish(interrupted_status());
    }
    outcome_reader reader{fds[0], {}};
    std::vector<worker_death> killed;
    bool ended = false;
    for (;;) {
        // Reaped first, so that what a worker wrote before it died is read before its input is looked at.
        if (ended) reap_workers(b, false, killed);
        const bool open = read_outcomes(reader);
        tell(b, reader);
        tell_deaths(b, killed);
        if (!open) break;
        ended = wait_for_outcomes(fds[0]);
    }
    ::close(fds[0]);
    reap_workers(b, true, killed);
    tell_deaths(b, killed);
    return lines.finish(interrupted_status());
}

}  // namespace velkorin

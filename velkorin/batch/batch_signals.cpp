// Signal handlers of the batch parent and its workers, and the parent-death
// signal of workers and children. Handlers only set flags, read the shared
// queue and send signals (all async-signal-safe).
#include "velkorin/batch/batch_signals.hpp"

#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

#include "velkorin/conversion/stop_signals.hpp"

namespace velkorin {

namespace {

work_queue* queue = nullptr;
const std::atomic<pid_t>* worker_pids = nullptr;
std::size_t worker_count = 0;
std::size_t worker_slot_index = 0;  // in a worker: its slot
volatile std::sig_atomic_t interrupts = 0;
volatile std::sig_atomic_t stop_signal = 0;  // the first SIGTERM or SIGHUP
volatile std::sig_atomic_t worker_ended = 0;
sigset_t run_mask;  // the signal mask the batch started with
// Signals ignored when the batch started (nohup, a background job of a script)
// stay ignored in every process of it.
bool int_ignored = false, term_ignored = false, hup_ignored = false;
// What stops a child, and ends a worker or child whose parent died: SIGTERM, so
// that a child removes its new files; SIGKILL when SIGTERM is ignored.
int child_stop = SIGTERM;

sigset_t stop_set() {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGHUP);
    return s;
}

void handle(int signal, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_flags = SA_RESTART;  // reads and writes go on; waiting for outcomes is woken regardless
    if (signal == SIGCHLD) sa.sa_flags |= SA_NOCLDSTOP;
    sa.sa_mask = stop_set();  // no handler runs inside another
    ::sigaction(signal, &sa, nullptr);
}

extern "C" void parent_on_signal(int signal) {
    queue->stop.store(true);
    if (signal == SIGINT) {
        interrupts = interrupts + 1;
        if (interrupts < 2) return;  // the first: running conversions finish
    }
    if (signal != SIGINT && stop_signal == 0) stop_signal = signal;
    queue->halt.store(true);
    for (std::size_t k = 0; k < worker_count; ++k) {
        const pid_t pid = worker_pids[k].load();
        if (pid > 0) ::kill(pid, SIGTERM);
    }
}

extern "C" void parent_on_child(int) { worker_ended = 1; }

extern "C" void worker_on_stop(int signal) {
    const pid_t child = queue->slot[worker_slot_index].child.load();
    if (child > 0) ::kill(child, child_stop);
    if (queue->halt.load()) return;  // asked by the parent: the worker reaps its child and ends
    // Killed, or the parent died: the worker goes too, by the same signal.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

extern "C" void worker_on_interrupt(int) { queue->stop.store(true); }

}  // namespace

void catch_batch_signals(work_queue& q, const std::atomic<pid_t>* workers, std::size_t n) {
    queue = &q;
    worker_pids = workers;
    worker_count = n;
    sigset_t chld;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &chld, &run_mask);
    int_ignored = signal_ignored(SIGINT);
    term_ignored = signal_ignored(SIGTERM);
    hup_ignored = signal_ignored(SIGHUP);
    child_stop = term_ignored ? SIGKILL : SIGTERM;
    handle(SIGCHLD, parent_on_child);
    if (!int_ignored) handle(SIGINT, parent_on_signal);
    if (!term_ignored) handle(SIGTERM, parent_on_signal);
    if (!hup_ignored) handle(SIGHUP, parent_on_signal);
}

stop_signals_held::stop_signals_held() {
    const sigset_t s = stop_set();
    ::sigprocmask(SIG_BLOCK, &s, &saved_);
}

stop_signals_held::~stop_signals_held() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

bool wait_for_outcomes(int fd) {
    sigset_t mask = run_mask;
    sigdelset(&mask, SIGCHLD);
    pollfd p{fd, POLLIN, 0};
    ::ppoll(&p, 1, nullptr, &mask);
    return a_worker_ended();
}

bool a_worker_ended() {
    const bool ended = worker_ended != 0;
    worker_ended = 0;
    return ended;
}

int interrupted_status() {
    if (stop_signal != 0) return 128 + stop_signal;
    return interrupts != 0 ? 128 + SIGINT : 0;
}

void worker_signals(work_queue& q, std::size_t slot, pid_t parent) {
    queue = &q;
    worker_slot_index = slot;
    worker_count = 0;  // the parent's list of workers is not this process's to signal
    handle(SIGTERM, worker_on_stop);  // also how the parent stops the worker's child
    if (!hup_ignored) handle(SIGHUP, worker_on_stop);
    if (!int_ignored) handle(SIGINT, worker_on_interrupt);
    ::signal(SIGCHLD, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::sigprocmask(SIG_SETMASK, &run_mask, nullptr);
    if (::getppid() != parent) ::raise(SIGTERM);  // the parent went before the signal was set
}

void child_signals(pid_t worker) {
    ::signal(SIGTERM, term_ignored ? SIG_IGN : SIG_DFL);
    ::signal(SIGHUP, hup_ignored ? SIG_IGN : SIG_DFL);
    ::signal(SIGCHLD, SIG_DFL);
    ::signal(SIGINT, SIG_IGN);
    ::prctl(PR_SET_PDEATHSIG, child_stop);
    ::sigprocmask(SIG_SETMASK, &run_mask, nullptr);
    if (::getppid() != worker) ::raise(SIGTERM);
}

}  // namespace velkorin

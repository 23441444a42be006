// How the processes of a batch answer signals. The parent: SIGINT starts no new
// conversion; SIGTERM, SIGHUP or a second SIGINT also stops the running ones
// (each worker is sent SIGTERM and stops its child). A worker and a child end
// with their parent (a parent-death signal), so nothing converts unseen.
#pragma once
#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>

#include "velkorin/batch/work_queue.hpp"

namespace velkorin {

// The parent's handlers, from the start of a batch (a stop signal ignored then
// stays ignored in every process of the batch). SIGCHLD is then blocked but
// while the parent waits for outcomes (wait_for_outcomes), so a worker's end is
// never missed between a look and the wait.
void catch_batch_signals(work_queue& q, const std::atomic<pid_t>* workers, std::size_t n);

// SIGINT, SIGTERM and SIGHUP held back while they are alive (workers starting,
// a child being started, a worker being reaped); what came meanwhile is handled
// at the end.
class stop_signals_held {
public:
    stop_signals_held();
    ~stop_signals_held();
    stop_signals_held(const stop_signals_held&) = delete;
    stop_signals_held& operator=(const stop_signals_held&) = delete;

private:
    sigset_t saved_;
};

// Waits until fd is readable or a signal came; true when a worker has ended since the last call.
bool wait_for_outcomes(int fd);
bool a_worker_ended();

// The exit status the signals ask for: 143, 129 or 130; 0 when none came.
int interrupted_status();

// In a worker, first: ends it with its parent (checked right after), and its
// handlers: SIGTERM and SIGHUP stop its child; unless the parent asked for that,
// the worker then dies by the same signal. SIGINT: no new conversion.
void worker_signals(work_queue& q, std::size_t slot, pid_t parent);

// In a child, first: SIGTERM and SIGHUP as when the batch started (the
// conversion sets its own), SIGINT ignored (a Ctrl-C reaches the whole group:
// running conversions finish), ended with its worker.
void child_signals(pid_t worker);

}  // namespace velkorin

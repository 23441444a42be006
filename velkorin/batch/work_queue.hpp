// The work a batch's workers share, in memory the parent maps before it starts
// them: the queue of input numbers (with the inputs a worker gave back when it
// could not start a child), the live workers, the running conversions, and what
// each worker holds, which the parent reads when a worker dies.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <cstddef>

namespace velkorin {

inline constexpr std::size_t no_input = static_cast<std::size_t>(-1);

struct worker_slot {
    std::atomic<std::size_t> current{no_input};   // the input taken, until its outcome is sent
    std::atomic<pid_t> child{0};                  // the child converting it
    std::atomic<std::size_t> returned{no_input};  // the input given back when this worker ended
    std::atomic<bool> counted{false};             // counted in work_queue::workers
};

struct work_queue {
    std::size_t inputs = 0;
    std::size_t slots = 0;
    worker_slot* slot = nullptr;
    std::atomic<std::size_t> next{0};        // the next input never taken
    std::atomic<std::size_t> given_back{0};  // inputs waiting in some slot's `returned`
    std::atomic<bool> stop{false};           // no new conversion (SIGINT, SIGTERM, SIGHUP)
    std::atomic<bool> halt{false};           // and running ones are stopped (SIGTERM, SIGHUP, a second SIGINT)
    std::atomic<int> workers{0};             // workers that still take inputs
    std::atomic<int> running{0};             // children converting
    std::atomic<unsigned> ended{0};          // conversions ended so far, which a waiting worker watches
};
static_assert(std::atomic<std::size_t>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free);

// Shared memory for inputs and up to `slots` workers; nullptr when it cannot be mapped.
work_queue* map_work_queue(std::size_t inputs, std::size_t slots);

// The parent counts a worker before starting it; uncounted when it could not
// start, and by the worker when it ends.
void worker_starting(work_queue& q, std::size_t slot);
void uncount_worker(work_queue& q, std::size_t slot);

// The next input for the worker of `slot` (a given-back one first); no_input at the end.
std::size_t take_input(work_queue& q, std::size_t slot);

// The worker of `slot` found the queue empty: true when it may end, false when
// it must take again (an input was given back meanwhile).
bool leave_queue(work_queue& q, std::size_t slot);

// The worker of `slot` cannot start a child for input i and none of this run is
// running: true when i went back to the queue (the worker ends), false when this
// is the last worker, which keeps i.
bool give_back(work_queue& q, std::size_t slot, std::size_t i);

void child_started(work_queue& q, std::size_t slot, pid_t pid);
void child_ended(work_queue& q, std::size_t slot);

// Waits until a conversion of this run ends; false at once when none is running
// or the run stops.
bool wait_for_a_conversion(work_queue& q);

// The parent's accounting for a worker that died by a signal: its child and its
// place in the count are gone with it. The input it held, or no_input.
std::size_t worker_died(work_queue& q, std::size_t slot);

}  // namespace velkorin

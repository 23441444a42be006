// A batch spawner: a process of the parent's that takes input numbers from a
// shared counter and converts each in a child of its own, sending the outcomes
// to the parent through one pipe. Spawners share the cost of starting the
// children, which the parent alone would pay one after the other.
#pragma once
#include <atomic>
#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

#include "velkorin/batch.hpp"

namespace velkorin {

// In memory shared by the parent and the spawners.
struct shared_counter {
    std::atomic<std::size_t> next{0};  // the next input to convert
    std::atomic<bool> stop{false};     // SIGINT reached the parent: no new conversion
};
static_assert(std::atomic<std::size_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

struct spawn_work {
    const std::vector<input>& inputs;
    const command_line& c;
    convert_fn convert;
    shared_counter* counter;
    int report_fd;                          // the pipe to the parent
    volatile std::sig_atomic_t* interrupted;  // this process's SIGINT flag
};

[[noreturn]] void run_spawner(const spawn_work& w);

// The parent's side of the pipe: one outcome after another, in completion order.
struct outcome_reader {
    int fd;
    std::string pending;
};

// False at the end (every spawner gone).
bool next_outcome(outcome_reader& r, std::size_t& index, outcome& o);

}  // namespace velkorin

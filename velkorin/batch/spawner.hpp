// A batch spawner: a process of the parent's that takes input numbers from the
// shared queue and converts each in a child of its own, sending the outcomes
// to the parent through one pipe. Spawners share the cost of starting the
// children, which the parent alone would pay one after the other.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "velkorin/batch/batch.hpp"
#include "velkorin/batch/work_queue.hpp"

namespace velkorin {

struct spawn_work {
    const std::vector<input>& inputs;
    const command_line& c;
    work_queue* queue;
    std::size_t slot;  // this worker's in the queue
    int report_fd;     // the pipe to the parent
    pid_t parent;
};

// Takes inputs until the queue is empty or the run stops; gives its input back
// and ends when it cannot start a child while another worker can.
[[noreturn]] void run_spawner(const spawn_work& w);

// The parent's side of the pipe: one outcome after another, in completion order.
struct outcome_reader {
    int fd;
    std::string pending;
};

// The next whole record read so far; false when there is none yet.
bool next_outcome(outcome_reader& r, std::size_t& index, outcome& o);

// Reads what the pipe holds now (it does not block); false at its end (every spawner gone).
bool read_outcomes(outcome_reader& r);

}  // namespace velkorin

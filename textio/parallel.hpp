// Work split over the machine's cores: a few worker threads started on first
// use, each running in the caller's floating-point mode.
#pragma once
#include <cstddef>

namespace textio {

// Threads run_parallel uses, the caller included: the CPUs this process may run
// on, at most 4; 1 when no worker thread could be started.
std::size_t worker_count();

// Runs task(k) for k = 0 .. tasks - 1 on the workers and the calling thread and
// returns when every one has finished. A task must not throw. The workers take
// the caller's MXCSR (flush-to-zero, rounding) for the call.
template <class F>
void run_parallel(std::size_t tasks, F&& task);

// Where part k of `parts` nearly equal parts of [0, total) begins; part
// `parts` begins at total.
inline std::size_t part_start(std::size_t total, std::size_t parts, std::size_t k) {
    return total / parts * k + (k < total % parts ? k : total % parts);
}

namespace parallel_detail {
void run(std::size_t tasks, void (*call)(void*, std::size_t), void* context);
}

template <class F>
void run_parallel(std::size_t tasks, F&& task) {
    parallel_detail::run(tasks, [](void* f, std::size_t k) { (*static_cast<decltype(&task)>(f))(k); }, &task);
}

}  // namespace textio

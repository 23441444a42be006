// The shared queue of a batch and its counts. Every operation is a few atomics
// in memory shared by processes (no lock a dying process could hold).
#include "velkorin/batch/work_queue.hpp"

#include <sys/mman.h>
#include <time.h>

#include <new>

namespace velkorin {

namespace {

// A waiting worker looks this often for an ended conversion: only under the
// process limit, never on the way of a conversion.
constexpr long wait_step_ns = 2'000'000;

void uncount(work_queue& q, worker_slot& s) {
    if (s.counted.exchange(false)) q.workers.fetch_sub(1);
}

}  // namespace

work_queue* map_work_queue(std::size_t inputs, std::size_t slots) {
    const std::size_t bytes = sizeof(work_queue) + slots * sizeof(worker_slot);
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    work_queue* q = new (p) work_queue{};
    q->inputs = inputs;
    q->slots = slots;
    q->slot = new (static_cast<char*>(p) + sizeof(work_queue)) worker_slot[slots];
    return q;
}

void worker_starting(work_queue& q, std::size_t slot) {
    worker_slot& s = q.slot[slot];
    s.current.store(no_input);
    s.child.store(0);
    s.returned.store(no_input);
    s.counted.store(true);
    q.workers.fetch_add(1);
}

void uncount_worker(work_queue& q, std::size_t slot) { uncount(q, q.slot[slot]); }

std::size_t take_input(work_queue& q, std::size_t slot) {
    std::size_t i = no_input;
    if (q.given_back.load() > 0) {
        for (std::size_t k = 0; k < q.slots && i == no_input; ++k) {
            std::size_t r = q.slot[k].returned.load();
            if (r != no_input && q.slot[k].returned.compare_exchange_strong(r, no_input)) {
                q.given_back.fetch_sub(1);
                i = r;
            }
        }
    }
    if (i == no_input) {
        i = q.next.fetch_add(1);
        if (i >= q.inputs) i = no_input;
    }
    q.slot[slot].current.store(i);
    return i;
}

bool leave_queue(work_queue& q, std::size_t slot) {
    worker_slot& s = q.slot[slot];
    uncount(q, s);
    // An input given back before this worker left is seen here (it was put in
    // its slot before its worker left the count), so that one is never lost.
    if (q.given_back.load() == 0) return true;
    s.counted.store(true);
    q.workers.fetch_add(1);
    return false;
}

bool give_back(work_queue& q, std::size_t slot, std::size_t i) {
    worker_slot& s = q.slot[slot];
    s.returned.store(i);
    q.given_back.fetch_add(1);
    int w = q.workers.load();
    while (w > 1 && !q.workers.compare_exchange_weak(w, w - 1)) {
    }
    if (w > 1) {
        s.counted.store(false);
        s.current.store(no_input);
        return true;
    }
    // The last worker: it takes i back unless another has taken it meanwhile.
    std::size_t r = i;
    if (s.returned.compare_exchange_strong(r, no_input)) {
        q.given_back.fetch_sub(1);
        return false;
    }
    s.current.store(no_input);
    return true;
}

void child_started(work_queue& q, std::size_t slot, pid_t pid) {
    q.slot[slot].child.store(pid);
    q.running.fetch_add(1);
}

void child_ended(work_queue& q, std::size_t slot) {
    if (q.slot[slot].child.exchange(0) == 0) return;
    q.running.fetch_sub(1);
    q.ended.fetch_add(1);
}

bool wait_for_a_conversion(work_queue& q) {
    const unsigned seen = q.ended.load();
    for (;;) {
        if (q.stop.load() || q.running.load() <= 0) return false;
        if (q.ended.load() != seen) return true;
        const timespec step{0, wait_step_ns};
        ::nanosleep(&step, nullptr);
    }
}

std::size_t worker_died(work_queue& q, std::size_t slot) {
    worker_slot& s = q.slot[slot];
    child_ended(q, slot);
    uncount(q, s);
    return s.current.exchange(no_input);
}

}  // namespace velkorin

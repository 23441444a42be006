#include "textio/parallel.hpp"

#include <pthread.h>
#include <sched.h>
#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace textio {

namespace {

constexpr std::size_t max_workers = 4;

std::size_t usable_cpus() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(std::max(CPU_COUNT(&set), 1));
    return std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
}

// One job at a time: its tasks are taken by number from `next` by the workers
// and the caller alike. A worker joins a job under the lock, taking a copy of
// it, and is counted in `active` until it has added what it ran to `finished`;
// a job ends when every task has finished and no worker is still in it, and
// the next one is set up only then, so a late worker never takes a task of a
// job it did not copy. Never destroyed, so a worker still waiting at process
// exit touches no freed state.
//
// Jobs come in quick runs (a block of records after another), and waking a
// sleeping thread takes far longer than one of them: workers and caller first
// watch for the change they wait for for a short while (`spin`), and only then
// sleep, counted so that the other side knows to wake them.
struct job {
    std::size_t tasks = 0;
    void (*call)(void*, std::size_t) = nullptr;
    void* context = nullptr;
    unsigned csr = 0;
};

constexpr auto spin = std::chrono::microseconds(300);

// Calls ready() until it holds or the spin time has passed; returns its last answer.
template <class Ready>
bool watch(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + spin;
    for (;;) {
        for (int k = 0; k < 64; ++k) {
            if (ready()) return true;
            _mm_pause();
        }
        if (std::chrono::steady_clock::now() >= until) return ready();
    }
}

struct pool {
    std::mutex m;
    std::condition_variable wake, done;
    std::uint64_t generation = 0;
    job current;
    std::atomic<std::size_t> next{0};
    std::size_t finished = 0;
    std::size_t active = 0;
    std::size_t sleeping = 0;      // workers waiting on `wake`
    bool caller_waiting = false;   // the caller waiting on `done`
    std::atomic<std::uint64_t> posted{0};  // generation, for watching without the lock
    std::atomic<std::uint64_t> ended_job{0};  // the last generation that ended
    std::size_t threads = 0;  // workers besides the caller

    std::size_t take(const job& j) {
        std::size_t ran = 0;
        for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < j.tasks; ++ran) j.call(j.context, k);
        return ran;
    }

    bool ended() const { return finished == current.tasks && active == 0; }

    // Under the lock, after finished or active changed.
    void note_progress() {
        if (ended()) ended_job.store(generation, std::memory_order_release);
        if (active == 0 && caller_waiting) done.notify_all();
    }

    void worker() {
        std::uint64_t seen = 0;
        for (;;) {
            watch([&] { return posted.load(std::memory_order_acquire) != seen; });
            job j;
            {
                std::unique_lock lock(m);
                if (generation == seen) {
                    ++sleeping;
                    wake.wait(lock, [&] { return generation != seen; });
                    --sleeping;
                }
                seen = generation;
                j = current;
                ++active;
            }
            _mm_setcsr(j.csr);
            const std::size_t ran = take(j);
            std::lock_guard lock(m);
            finished += ran;
            --active;
            note_progress();
        }
    }

    // Whether the job of generation g has ended, watched for a short while.
    bool watch_ended(std::uint64_t g) {
        return watch([&] { return ended_job.load(std::memory_order_acquire) == g; });
    }

    // Under the lock: waits until no worker is in a job, and then until the
    // job has ended when `whole`.
    void wait_for(std::unique_lock<std::mutex>& lock, bool whole) {
        auto ready = [&] { return whole ? ended() : active == 0; };
        if (ready()) return;
        caller_waiting = true;
        done.wait(lock, ready);
        caller_waiting = false;
    }
};

void* start_worker(void* p) {
    static_cast<pool*>(p)->worker();
    return nullptr;
}

// Workers need little stack; a small one keeps the address space of the
// process (which a batch system may limit) close to what it was without them.
constexpr std::size_t worker_stack = std::size_t{1} << 20;

pool& the_pool() {
    static pool* p = [] {
        auto* q = new pool;
        const std::size_t wanted = std::min(usable_cpus(), max_workers) - 1;
        pthread_attr_t attr;
        if (wanted == 0 || ::pthread_attr_init(&attr) != 0) return q;
        ::pthread_attr_setstacksize(&attr, worker_stack);
        ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        for (std::size_t t = 0; t < wanted; ++t) {
            pthread_t thread;
            if (::pthread_create(&thread, &attr, start_worker, q) != 0) break;  // fewer workers, or none
            ++q->threads;
        }
        ::pthread_attr_destroy(&attr);
        return q;
    }();
    return *p;
}

}  // namespace

std::size_t worker_count() { return the_pool().threads + 1; }

namespace parallel_detail {

void run(std::size_t tasks, void (*call)(void*, std::size_t), void* context) {
    if (tasks == 0) return;
    pool& p = the_pool();
    if (p.threads == 0 || tasks == 1) {
        for (std::size_t k = 0; k < tasks; ++k) call(context, k);
        return;
    }
    job j{tasks, call, context, _mm_getcsr()};
    std::uint64_t mine;
    bool wake_workers;
    {
        std::unique_lock lock(p.m);
        p.wait_for(lock, false);  // a late worker of the last job
        p.current = j;
        p.next.store(0, std::memory_order_relaxed);
        p.finished = 0;
        mine = ++p.generation;
        p.posted.store(mine, std::memory_order_release);
        wake_workers = p.sleeping > 0;
    }
    if (wake_workers) p.wake.notify_all();
    const std::size_t ran = p.take(j);
    {
        std::lock_guard lock(p.m);
        p.finished += ran;
        p.note_progress();
    }
    if (p.watch_ended(mine)) return;
    std::unique_lock lock(p.m);
    p.wait_for(lock, true);
}

}  // namespace parallel_detail

}  // namespace textio

// The workers: every task of every job run once, in the caller's floating-point
// mode, however the jobs follow each other.
#include <atomic>
#include <gtest/gtest.h>
#include <vector>
#include <xmmintrin.h>

#include "textio/parallel.hpp"

namespace {

TEST(Parallel, EveryTaskOfEveryJobRunsOnce) {
    std::vector<std::atomic<int>> runs(257);
    for (std::size_t job = 0; job < 2000; ++job) {
        const std::size_t tasks = job % runs.size();
        for (auto& r : runs) r.store(0);
        textio::run_parallel(tasks, [&](std::size_t k) { runs[k].fetch_add(1); });
        for (std::size_t k = 0; k < runs.size(); ++k) ASSERT_EQ(runs[k].load(), k < tasks ? 1 : 0) << job << " " << k;
    }
    EXPECT_GE(textio::worker_count(), 1u);
    EXPECT_LE(textio::worker_count(), 4u);
}

TEST(Parallel, TasksRunInTheCallersFloatingPointMode) {
    const unsigned saved = _mm_getcsr();
    for (const unsigned mode : {saved | 0x8040u, (saved & ~0x8040u) | 0x6000u, saved}) {  // FTZ+DAZ; toward zero
        _mm_setcsr(mode);
        std::vector<unsigned> seen(64, 0);
        textio::run_parallel(seen.size(), [&](std::size_t k) { seen[k] = _mm_getcsr(); });
        _mm_setcsr(saved);
        for (unsigned s : seen) EXPECT_EQ(s & ~0x3fu, mode & ~0x3fu);  // flags (bits 0-5) aside
    }
}

}  // namespace

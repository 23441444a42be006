// The overlap test at scale: a million atoms as a real cell has them (random
// sites about an angstrom apart, listed along the lattice or in random order),
// on a grid exactly at multiples of the tolerance (every coordinate on a cell
// edge), all on one plane or one line, neighbours exactly the tolerance apart
// (no pair overlaps, every atom is compared with its neighbours), and all on
// one spot (found at once). The tolerance is a float widened to double, so its
// multiples below 2^29 and their differences are exact.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "crystal/overlap.hpp"
#include "velkorin/conversion/fpmode.hpp"

namespace {

constexpr double tol = mod_crystal::overlap_tolerance;

std::vector<double> crystal(std::size_t n) {  // jittered simple cubic, 1.1 angstrom
    std::mt19937_64 g(3);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    const std::size_t side = 100;
    std::vector<double> p(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t c[3] = {i % side, i / side % side, i / side / side};
        for (int k = 0; k < 3; ++k) p[3 * i + k] = static_cast<double>(c[k]) * 1.1 + jitter(g);
    }
    return p;
}

std::vector<double> shuffled(std::vector<double> p) {
    std::mt19937_64 g(5);
    for (std::size_t i = p.size() / 3; i > 1; --i) {
        const std::size_t j = g() % i;
        for (int k = 0; k < 3; ++k) std::swap(p[3 * (i - 1) + k], p[3 * j + k]);
    }
    return p;
}

std::vector<double> tolerance_grid(std::size_t n, bool plane, double step = 2 * tol) {
    const std::size_t side = plane ? 1000 : 100;
    std::vector<double> p(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        p[3 * i] = static_cast<double>(i % side) * step;
        p[3 * i + 1] = static_cast<double>(i / side % side) * step;
        p[3 * i + 2] = plane ? 0.5 : static_cast<double>(i / side / side) * step;
    }
    return p;
}

std::vector<double> one_line(std::size_t n) {
    std::vector<double> p(3 * n, 0.5);
    for (std::size_t i = 0; i < n; ++i) p[3 * i] = static_cast<double>(i) * tol;
    return p;
}

// Only the one spot overlaps; a layout that gave another answer would time the wrong thing.
void run(benchmark::State& state, const std::vector<double>& p, bool overlaps = false) {
    velkorin::set_floating_point_mode();
    std::size_t i = 0, j = 0;
    if (mod_crystal::first_overlap(p, p.size() / 3, i, j) != overlaps) {
        state.SkipWithError("the layout does not give the expected answer");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(mod_crystal::first_overlap(p, p.size() / 3, i, j));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (p.size() / 3)));
}

constexpr std::size_t million = 1'000'000;

void BM_overlap_crystal(benchmark::State& state) { run(state, crystal(million)); }
void BM_overlap_crystal_shuffled(benchmark::State& state) { run(state, shuffled(crystal(million))); }
void BM_overlap_tolerance_grid(benchmark::State& state) { run(state, tolerance_grid(million, false)); }
void BM_overlap_one_plane(benchmark::State& state) { run(state, tolerance_grid(million, true)); }
void BM_overlap_grid_at_tolerance(benchmark::State& state) { run(state, tolerance_grid(million, false, tol)); }
void BM_overlap_plane_at_tolerance(benchmark::State& state) { run(state, tolerance_grid(million, true, tol)); }
void BM_overlap_line_at_tolerance(benchmark::State& state) { run(state, one_line(million)); }
void BM_overlap_one_spot(benchmark::State& state) { run(state, std::vector<double>(3 * million, 0.5), true); }

BENCHMARK(BM_overlap_crystal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_overlap_crystal_shuffled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_overlap_tolerance_grid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_overlap_one_plane)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_overlap_grid_at_tolerance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_overlap_plane_at_tolerance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_overlap_line_at_tolerance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_overlap_one_spot)->Unit(benchmark::kMillisecond);

}  // namespace

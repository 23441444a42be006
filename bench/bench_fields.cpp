// Fixed-point field speed on atom coordinates: the field alone, and the whole
// write of one atom record through a layout and through write_fixed_row.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "textio/connections.hpp"
#include "textio/fields.hpp"
#include "textio/fixed_point.hpp"
#include "velkorin/fpmode.hpp"

namespace {

// Coordinates in [-10, 10) carrying 16 significant digits, as a POSCAR has them.
std::vector<double> coordinates(std::size_t n) {
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::int64_t> digits(-10'000'000'000'000'000, 9'999'999'999'999'999);
    std::vector<double> v(n);
    for (double& x : v) x = static_cast<double>(digits(rng)) / 1e15;
    return v;
}

// put_fixed in a form of (w, d): (25, 16) is fixed_default, (12, 3) the other
// form the program writes.
void BM_fixed_width(benchmark::State& state) {
    velkorin::set_floating_point_mode();
    const int w = static_cast<int>(state.range(0)), d = static_cast<int>(state.range(1));
    const std::vector<double> v = coordinates(4096);
    char buf[32];
    std::size_t i = 0;
    for (auto _ : state) {
        textio::put_fixed(buf, v[i], w, d);
        benchmark::DoNotOptimize(buf);
        benchmark::ClobberMemory();
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_fixed_width)->Args({25, 16})->Args({12, 3});

void BM_fits_fixed(benchmark::State& state) {
    velkorin::set_floating_point_mode();
    const std::vector<double> v = coordinates(4096);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(textio::fits_fixed(v[i], 25, 16));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_fits_fixed);

// One atom record: three coordinates and the movement text, into a unit on
// /dev/null. Items are records; bytes are what reaches the unit.
void BM_write_atom_record(benchmark::State& state) {
    velkorin::set_floating_point_mode();
    const std::vector<double> v = coordinates(3 * 4096);
    const int unit = 77;
    textio::connect_output(unit, "/dev/null");
    std::size_t i = 0;
    for (auto _ : state) {
        textio::write(unit, {textio::fixed_default(v[i]), textio::fixed_default(v[i + 1]),
                             textio::fixed_default(v[i + 2]), textio::char_natural("  m  1  1  1")});
        i = (i + 3) % v.size();
    }
    textio::close_unit(unit);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 88);
}
BENCHMARK(BM_write_atom_record);

// The same record through write_fixed_row, as the structure writer makes it.
void BM_write_fixed_row(benchmark::State& state) {
    velkorin::set_floating_point_mode();
    const std::vector<double> v = coordinates(3 * 4096);
    const int unit = 78;
    textio::connect_output(unit, "/dev/null");
    std::size_t i = 0;
    for (auto _ : state) {
        textio::write_fixed_row(unit, std::span<const double>(&v[i], 3), "  m  1  1  1");
        i = (i + 3) % v.size();
    }
    textio::close_unit(unit);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 88);
}
BENCHMARK(BM_write_fixed_row);

}  // namespace

// Fixed-point field speed on atom coordinates: the field alone, and the whole
// write of atom records through a layout, through write_fixed_row (the records
// with moments) and through write_fixed_rows (the structure writer's path).
// Each benchmark first checks its text against std::to_chars.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "bench_check.hpp"
#include "mod_stru/atom_tails.hpp"
#include "textio/connections.hpp"
#include "textio/fields.hpp"
#include "textio/fixed_point.hpp"
#include "velkorin/conversion/fpmode.hpp"

namespace {

// Coordinates in [-10, 10) carrying 16 significant digits, as a POSCAR has them.
std::vector<double> coordinates(std::size_t n) {
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::int64_t> digits(-10'000'000'000'000'000, 9'999'999'999'999'999);
    std::vector<double> v(n);
    for (double& x : v) x = static_cast<double>(digits(rng)) / 1e15;
    return v;
}

constexpr std::size_t records = 4096;
constexpr const char* tail = "  m  1  1  1";

// The atom records of the coordinates, three to a record, each ended by the tail.
std::string expected_records(const std::vector<double>& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); i += 3)
        out += bench_check::fixed_reference(v[i], 25, 16) + bench_check::fixed_reference(v[i + 1], 25, 16) +
               bench_check::fixed_reference(v[i + 2], 25, 16) + tail + "\n";
    return out;
}

// What write_records(unit) writes to a fresh file.
template <class Write>
std::string written(Write write_records) {
    char dir[] = "/tmp/velkorin-bench-XXXXXX";
    if (::mkdtemp(dir) == nullptr) std::abort();
    const std::string path = std::string(dir) + "/out";
    const int unit = 79;
    textio::connect_output(unit, path);
    write_records(unit);
    textio::close_unit(unit);
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    ::rmdir(dir);
    return text;
}

// put_fixed in a form of (w, d): (25, 16) is fixed_default, (12, 3) the other
// form the program writes.
void BM_fixed_width(benchmark::State& state) {
    velkorin::set_floating_point_mode();
    const int w = static_cast<int>(state.range(0)), d = static_cast<int>(state.range(1));
    const std::vector<double> v = coordinates(4096);
    char buf[32];
    for (double x : v)
        bench_check::require(std::string(buf, textio::put_fixed(buf, x, w, d)) == bench_check::fixed_reference(x, w, d),
                             "put_fixed");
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
    for (double x : v) bench_check::require(textio::fits_fixed(x, 25, 16), "fits_fixed");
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
    const std::vector<double> v = coordinates(3 * records);
    auto record = [&v](int unit, std::size_t i) {
        textio::write(unit, {textio::fixed_default(v[i]), textio::fixed_default(v[i + 1]),
                             textio::fixed_default(v[i + 2]), textio::char_natural(tail)});
    };
    bench_check::require(written([&](int unit) {
                             for (std::size_t i = 0; i < v.size(); i += 3) record(unit, i);
                         }) == expected_records(v),
                         "write of an atom record");
    const int unit = 77;
    textio::connect_output(unit, "/dev/null");
    std::size_t i = 0;
    for (auto _ : state) {
        record(unit, i);
        i = (i + 3) % v.size();
    }
    textio::close_unit(unit);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 88);
}
BENCHMARK(BM_write_atom_record);

// The same record through write_fixed_row, as the structure writer makes an
// atom record with a moment (one record at a time).
void BM_write_fixed_row(benchmark::State& state) {
    velkorin::set_floating_point_mode();
    const std::vector<double> v = coordinates(3 * records);
    auto record = [&v](int unit, std::size_t i) { textio::write_fixed_row(unit, std::span<const double>(&v[i], 3), tail); };
    bench_check::require(written([&](int unit) {
                             for (std::size_t i = 0; i < v.size(); i += 3) record(unit, i);
                         }) == expected_records(v),
                         "write_fixed_row");
    const int unit = 78;
    textio::connect_output(unit, "/dev/null");
    std::size_t i = 0;
    for (auto _ : state) {
        record(unit, i);
        i = (i + 3) % v.size();
    }
    textio::close_unit(unit);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 88);
}
BENCHMARK(BM_write_fixed_row);

// The records of one species through write_fixed_rows, 4096 at a time, the
// tails rendered a block at a time with their movement flags, as the structure writer does
// for atoms without moments. Items are records.
void BM_write_fixed_rows(benchmark::State& state) {
    velkorin::set_floating_point_mode();
    const std::vector<double> v = coordinates(3 * records);
    const std::vector<std::int8_t> flags(3 * records, -1);  // all true: the tail stays "  m  1  1  1"
    mod_stru::atom_tails tails(records, flags.data(), {}, false);
    auto species = [&](int unit) {
        for (std::size_t done = 0; done < records; done += mod_stru::atom_tails::block)
            textio::write_fixed_rows(unit, mod_stru::atom_tails::block, &v[3 * done], 3,
                                     tails.next(done, mod_stru::atom_tails::block));
    };
    bench_check::require(written(species) == expected_records(v), "write_fixed_rows");
    const int unit = 80;
    textio::connect_output(unit, "/dev/null");
    for (auto _ : state) species(unit);
    textio::close_unit(unit);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(records));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(records) * 88);
}
BENCHMARK(BM_write_fixed_rows);

}  // namespace

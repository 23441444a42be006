// Free-format read speed on position records: a file of 10^5 records read to its
// end with one read_values per record, fractional or Cartesian. Items are values. The conversion floor
// (std::from_chars over the same values, no scanning) is measured beside it. Each read is first
// checked against std::from_chars of the values written and the flags written.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_check.hpp"
#include "textio/connections.hpp"
#include "textio/freeformat.hpp"
#include "velkorin/conversion/fpmode.hpp"

namespace {

constexpr int records = 100'000;
constexpr int unit = 70;

// A 16-decimal coordinate in [0, 1), as "0.1234567890123456", or in [0, 200)
// as a Cartesian one is written ("89.1024791686923976": up to 19 digits).
std::string coordinate(std::mt19937_64& rng, bool cartesian) {
    std::string digits = std::to_string(rng() % 10'000'000'000'000'000ULL);
    const std::string whole = cartesian ? std::to_string(rng() % 200) : "0";
    return whole + "." + std::string(16 - digits.size(), '0') + digits;
}

// Writes the records to a temporary file, removed with the object.
struct position_file {
    std::string path;
    std::vector<std::string> values;  // every real of the file, in order
    std::vector<double> reals;        // the same, as std::from_chars reads them
    bool with_flags;
    explicit position_file(bool flags, bool cartesian = false, const char* sign = "") : with_flags(flags) {
        char tmpl[] = "/tmp/velkorin-bench-XXXXXX";
        int fd = ::mkstemp(tmpl);
        if (fd < 0) std::abort();
        path = tmpl;
        std::mt19937_64 rng(11);
        std::string text;
        for (int i = 0; i < records; ++i) {
            for (int k = 0; k < 3; ++k) {
                values.push_back(coordinate(rng, cartesian));
                text += "  " + (sign + values.back());
            }
            if (with_flags) text += "   T   T   F";
            text += '\n';
        }
        if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
        ::close(fd);
        for (const std::string& v : values) {
            double x = 0;
            std::from_chars(v.data(), v.data() + v.size(), x);
            reals.push_back(x);
        }
    }
    ~position_file() { std::remove(path.c_str()); }

    // Record i read into x and f as the file holds it: its reals bit for bit,
    // and T T F when it has flags.
    bool holds(std::size_t i, const double* x, const std::int32_t* f) const {
        for (std::size_t k = 0; k < 3; ++k)
            if (std::memcmp(&x[k], &reals[3 * i + k], sizeof(double)) != 0) return false;
        return !with_flags || (f[0] == -1 && f[1] == -1 && f[2] == 0);
    }
};

void read_positions(benchmark::State& state, bool with_flags, bool cartesian = false) {
    velkorin::set_floating_point_mode();
    position_file file(with_flags, cartesian);
    double x[3];
    std::int32_t f[3];
    const textio::target targets[] = {
        textio::real_target(x[0]), textio::real_target(x[1]), textio::real_target(x[2]),
        textio::flag_target(f[0]), textio::flag_target(f[1]), textio::flag_target(f[2]),
    };
    const std::span<const textio::target> used(targets, with_flags ? 6 : 3);
    textio::connect_input(unit, textio::file_source(file.path));
    for (std::size_t i = 0; i < records; ++i) {
        textio::read_values(unit, used);
        bench_check::require(file.holds(i, x, f), "read_values of a position record");
    }
    textio::close_unit(unit);
    for (auto _ : state) {
        textio::connect_input(unit, textio::file_source(file.path));
        for (int i = 0; i < records; ++i) {
            textio::read_values(unit, used);
            benchmark::DoNotOptimize(x);
            benchmark::DoNotOptimize(f);
        }
        textio::close_unit(unit);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * records * static_cast<std::int64_t>(used.size()));
}

void BM_read_values_positions(benchmark::State& state) { read_positions(state, false); }
BENCHMARK(BM_read_values_positions)->Unit(benchmark::kMillisecond);

void BM_read_values_positions_with_flags(benchmark::State& state) { read_positions(state, true); }
BENCHMARK(BM_read_values_positions_with_flags)->Unit(benchmark::kMillisecond);

// Cartesian records with selective dynamics: most values have more than 2^53 as digits.
void BM_read_values_cartesian_with_flags(benchmark::State& state) { read_positions(state, true, true); }
BENCHMARK(BM_read_values_cartesian_with_flags)->Unit(benchmark::kMillisecond);

// In bulk, as the POSCAR reader takes positions: read_plain_rows, and
// read_values for each record it leaves. With a sign before every value no
// record is plain; each is then read alone, still in time linear in the size.
// The loop is the reader's own in outline (its read_positions also grows the
// tables and refuses a record that ends early); that one is not callable alone.
void read_rows(benchmark::State& state, const char* sign) {
    velkorin::set_floating_point_mode();
    position_file file(true, true, sign);
    std::vector<double> x(3 * records);
    std::vector<std::int32_t> f(3 * records);
    auto read_all = [&] {
        textio::connect_input(unit, textio::file_source(file.path));
        for (std::size_t i = 0; i < records;) {
            i += textio::read_plain_rows(unit, records - i, 3, &x[3 * i], 3, &f[3 * i]);
            if (i == records) break;
            const textio::target v[] = {textio::real_target(x[3 * i]), textio::real_target(x[3 * i + 1]),
                                        textio::real_target(x[3 * i + 2]), textio::flag_target(f[3 * i]),
                                        textio::flag_target(f[3 * i + 1]), textio::flag_target(f[3 * i + 2])};
            textio::read_values(unit, v);
            ++i;
        }
        textio::close_unit(unit);
    };
    read_all();
    for (std::size_t i = 0; i < records; ++i)
        bench_check::require(file.holds(i, &x[3 * i], &f[3 * i]), "position records read in bulk");
    for (auto _ : state) {
        read_all();
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * records * 6);
}

void BM_read_plain_rows_cartesian_with_flags(benchmark::State& state) { read_rows(state, ""); }
BENCHMARK(BM_read_plain_rows_cartesian_with_flags)->Unit(benchmark::kMillisecond);

void BM_read_plain_rows_none_plain(benchmark::State& state) { read_rows(state, "+"); }
BENCHMARK(BM_read_plain_rows_none_plain)->Unit(benchmark::kMillisecond);

// std::from_chars alone on the same values: the floor the reads are measured against.
void BM_from_chars_floor(benchmark::State& state) {
    velkorin::set_floating_point_mode();
    position_file file(false);
    for (auto _ : state) {
        for (const std::string& s : file.values) {
            double v;
            std::from_chars(s.data(), s.data() + s.size(), v);
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.values.size()));
}
BENCHMARK(BM_from_chars_floor)->Unit(benchmark::kMillisecond);

}  // namespace

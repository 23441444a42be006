// The POSCAR writer on a million atoms against the STRU writer on the same
// structure, and against its atom records put one at a time (what formatting
// them in bulk into the output buffer buys). Each writes to a unit on
// /dev/null; the POSCAR's bytes are first checked against records made with
// std::to_chars. Items are atoms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench_check.hpp"
#include "crystal/crystal.hpp"
#include "mod_poscar/poscar_writer.hpp"
#include "mod_stru/stru_writer.hpp"
#include "textio/connections.hpp"
#include "textio/shortest_decimal.hpp"
#include "velkorin/conversion/fpmode.hpp"

namespace {

constexpr std::size_t atoms = 1'000'000;

// Fractions in [0, 1) carrying 16 significant digits, as a relaxed structure has them.
struct structure {
    std::vector<std::string> labels{"Ga", "N"};
    std::vector<std::int32_t> counts{atoms / 2, atoms / 2};
    std::vector<double> positions;
    std::vector<std::uint8_t> moves;

    explicit structure(bool selective) : positions(3 * atoms), moves(3 * atoms, 1) {
        std::mt19937_64 rng(7);
        std::uniform_int_distribution<std::int64_t> digits(0, 9'999'999'999'999'999);
        for (double& x : positions) x = static_cast<double>(digits(rng)) / 1e16;
        if (selective)
            for (std::size_t i = 0; i < moves.size(); i += 7) moves[i] = 0;
        selective_ = selective;
    }
    mod_poscar::poscar_text text() const {
        return {labels, counts, "31.89", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, false, selective_, positions, moves};
    }
    mod_crystal::crystal crystal() const {
        mod_crystal::crystal c;
        c.alatt = 31.89;
        c.acell = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        c.ntype = 2;
        c.nions = atoms;
        c.nitype = counts;
        c.ele_name = {{'G', 'a'}, {'N', ' '}};
        c.positions = positions;
        c.l_select_dyn = selective_ ? mod_crystal::flag_true : mod_crystal::flag_false;
        if (selective_)
            for (std::uint8_t m : moves) c.dynmics.push_back(m != 0 ? mod_crystal::flag_true : mod_crystal::flag_false);
        return c;
    }

  private:
    bool selective_ = false;
};

// The atom records one at a time: each built in a stack buffer and put.
void put_atoms_one_at_a_time(int unit, const mod_poscar::poscar_text& p) {
    for (std::size_t a = 0; a < p.positions.size() / 3; ++a) {
        char record[3 * (textio::shortest_most + 1) + 9];
        char* out = record;
        for (int k = 0; k < 3; ++k) {
            char text[textio::shortest_most];
            const std::size_t n = textio::put_shortest(text, p.positions[3 * a + k]);
            const std::size_t blanks = n < 22 ? 22 - n : 1;
            std::memset(out, ' ', blanks);
            std::memcpy(out + blanks, text, n);
            out += blanks + n;
        }
        if (p.selective)
            for (int k = 0; k < 3; ++k, out += 3) std::memcpy(out, p.moves[3 * a + k] != 0 ? "  T" : "  F", 3);
        textio::put_record(unit, {record, static_cast<std::size_t>(out - record)});
    }
}

// What write(unit) writes to a fresh file.
template <class Write>
std::string written(Write write) {
    char dir[] = "/tmp/velkorin-bench-XXXXXX";
    if (::mkdtemp(dir) == nullptr) std::abort();
    const std::string path = std::string(dir) + "/out";
    textio::connect_output(81, path);
    write(81);
    textio::close_unit(81);
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    ::rmdir(dir);
    return text;
}

// The atom records of the POSCAR alone, after its head.
std::string atom_records(const std::string& poscar) {
    return poscar.substr(poscar.find("\nDirect\n") + 8);
}

// The atom records from std::to_chars, each number after blanks to 22 columns (one at least).
std::string reference_records(const mod_poscar::poscar_text& p) {
    std::string out;
    for (std::size_t a = 0; a < p.positions.size() / 3; ++a) {
        for (int k = 0; k < 3; ++k) {
            char text[32];
            const std::size_t n = static_cast<std::size_t>(std::to_chars(text, text + sizeof text, p.positions[3 * a + k]).ptr - text);
            out.append(n < 22 ? 22 - n : 1, ' ').append(text, n);
        }
        if (p.selective)
            for (int k = 0; k < 3; ++k) out += p.moves[3 * a + k] != 0 ? "  T" : "  F";
        out += '\n';
    }
    return out;
}

template <class Write>
void time_writes(benchmark::State& state, Write write) {
    const int unit = 82;
    textio::connect_output(unit, "/dev/null");
    for (auto _ : state) write(unit);
    textio::close_unit(unit);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(atoms));
}

void BM_write_poscar(benchmark::State& state) {
    velkorin::set_floating_point_mode();
    const structure s(state.range(0) != 0);
    const mod_poscar::poscar_text p = s.text();
    bench_check::require(atom_records(written([&](int u) { mod_poscar::write_poscar(u, p); })) == reference_records(p),
                         "write_poscar");
    time_writes(state, [&](int u) { mod_poscar::write_poscar(u, p); });
}
BENCHMARK(BM_write_poscar)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_poscar_atoms_one_at_a_time(benchmark::State& state) {
    velkorin::set_floating_point_mode();
    const structure s(state.range(0) != 0);
    const mod_poscar::poscar_text p = s.text();
    time_writes(state, [&](int u) { put_atoms_one_at_a_time(u, p); });
}
BENCHMARK(BM_poscar_atoms_one_at_a_time)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_write_stru(benchmark::State& state) {
    velkorin::set_floating_point_mode();
    const mod_crystal::crystal c = structure(state.range(0) != 0).crystal();
    time_writes(state, [&](int u) { mod_stru::write_stru(u, c, {}); });
}
BENCHMARK(BM_write_stru)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

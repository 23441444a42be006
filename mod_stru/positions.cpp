// The ATOMIC_POSITIONS section: the coordinate mode, then each species block's
// label, magnetism, atom count and atom lines.
#include <algorithm>

#include "crystal/table_memory.hpp"
#include "mod_stru/atom_line.hpp"
#include "mod_stru/refusals.hpp"
#include "mod_stru/sections.hpp"
#include "textio/connections.hpp"

namespace mod_stru {

namespace {

// Atoms the tables are made for before their lines are read: the count, up to
// what the rest of the file could plausibly hold (an atom line of 16 bytes),
// and at least a block of them. Beyond that the tables grow with the lines
// read, so a count far beyond the file ends at its end, not in memory.
constexpr std::size_t least_line_bytes = 16;
constexpr std::size_t least_block = 4096;

// The next meaningful line of the block, or false when the section or the file ends first.
bool next_in_block(line_reader& r) {
    if (!r.next_line()) return false;
    if (!starts_known_section(r)) return true;
    r.hold();
    return false;
}

std::int32_t block_count(const line_reader& r) {
    const std::string_view w = r.first_word();
    std::int32_t n = 0;
    switch (read_count(w, n)) {
        case count_word::count: break;
        case count_word::not_a_count: textio::refuse(refusals::not_a_count, quoted(w), r.line, r.name);
        case count_word::not_a_number: textio::refuse(refusals::not_a_number, quoted(w), r.line, r.name);
        case count_word::out_of_range: r.out_of_range(w);
    }
    return n;
}

// Room in the tables for that many atoms, without making them.
void reserve_atoms(stru_file& out, std::size_t atoms) {
    mod_crystal::growing([&] {
        if (atoms <= out.positions.capacity() / 3) return;
        out.positions.reserve(3 * atoms);
        out.moves.reserve(3 * atoms);
        mod_crystal::prepare_table(out.positions.data(), out.positions.capacity() * sizeof(double));
    });
}

void grow(stru_file& out, std::size_t atoms) {
    reserve_atoms(out, atoms);
    mod_crystal::growing([&] {
        out.positions.resize(3 * atoms);
        out.moves.resize(3 * atoms);
    });
}

// Atoms the rest of the file seems to hold, at the bytes per atom read so far;
// 0 when its size is not known (a pipe, a gzip stream).
std::size_t atoms_left(const line_reader& r, std::size_t atoms_read) {
    const int unit = textio::unit_of(*r.in);
    const std::uint64_t size = textio::input_size(unit), read = textio::bytes_searched(unit);
    if (atoms_read == 0 || size <= read) return 0;
    return static_cast<std::size_t>((size - read) / std::max<std::uint64_t>(1, read / atoms_read));
}

// The atom lines of the current block: one a line, in the plain form or by the word rules.
void read_atoms(line_reader& r, stru_file& out, const species_block& b) {
    const std::size_t first = out.atoms(), n = static_cast<std::size_t>(b.atoms);
    const std::uint64_t plausible = textio::input_size(textio::unit_of(*r.in)) / least_line_bytes;
    std::size_t room = first + std::min<std::size_t>(n, std::max<std::uint64_t>(least_block, plausible));
    // Room for every atom still to come, made once the length of an atom line
    // is known (after the first least_block atoms of the file): without it each
    // block copies the tables again (10^6 atoms in three blocks: peak 70.9 MiB
    // and 0.41 s, against 46 MiB and 0.36 s).
    if (first == 0 && plausible > 0) room = std::min(room, least_block);
    if (first > 0) reserve_atoms(out, std::max(room, first + atoms_left(r, first)));
    grow(out, room);
    r.now = {item::atom, 0, b.atoms, b.label};
    std::string_view record;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t atom = first + i;
        if (atom == room) {
            room = first + std::min(n, atom - first + std::max(least_block, atom / 8));
            reserve_atoms(out, std::max(room, atom + atoms_left(r, atom)));
            grow(out, room);
        }
        double* p = &out.positions[3 * atom];
        std::uint8_t* m = &out.moves[3 * atom];
        for (;;) {
            if (!r.next_record(record)) textio::refuse(refusals::ends_in_block, r.name, quoted(b.label), n, i);
            // 10^6 atoms of a STRU velkorin wrote (88 MB, Direct, m 1 1 1): read in
            // 0.27 s against 0.55 s by the word rules alone (2.0x, medians of five);
            // its columns read by position, 10^5 atoms: 93.7 M instructions for the
            // whole read against 122.0 M (callgrind).
            if (written_atom_line(record, p, m) || plain_atom_line(record, p, m)) break;
            r.text = without_comment(record);
            if (r.first_word().empty()) continue;
            r.now.k = static_cast<std::int64_t>(i + 1);
            if (starts_known_section(r))
                textio::refuse(refusals::incomplete_position, r.line, r.name, i + 1, n, quoted(b.label));
            read_atom_line(r, atom, p, m, out);
            break;
        }
    }
    grow(out, first + n);
}

}  // namespace

void read_positions(line_reader& r, stru_file& out) {
    r.now = {item::mode, 0, 0, {}};
    if (!r.next_line() || starts_known_section(r)) textio::refuse(refusals::not_a_mode, r.line, r.name);
    const auto mode = mode_of(r.first_word());
    if (!mode) textio::refuse(refusals::not_a_mode, r.line, r.name);
    out.mode = *mode;
    for (std::int64_t k = 1;; ++k) {
        r.now = {item::label, k, 0, {}};
        if (!next_in_block(r)) return;
        species_block& b = out.blocks.emplace_back();
        b.label = r.first_word();
        b.label_line = r.line;
        r.now = {item::magnetism, 0, 0, b.label};
        if (!next_in_block(r)) textio::refuse(refusals::no_magnetism, r.line, r.name, quoted(b.label));
        b.magnetism = r.number(r.first_word());
        r.now = {item::count, 0, 0, b.label};
        if (!next_in_block(r)) textio::refuse(refusals::no_count, r.line, r.name, quoted(b.label));
        b.atoms = block_count(r);
        read_atoms(r, out, b);
    }
}

}  // namespace mod_stru

// The reader of POSCAR, step by step: the plain-text test, title, scale (one
// factor or three), lattice, the lattice test, species names and counts,
// selective dynamics and coordinate mode, positions one record each, their
// conversion, the overlap test; and the line that says where a read failed.
#include "mod_poscar/poscar.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "mod_poscar/cube_root.hpp"
#include "mod_poscar/lattice.hpp"
#include "mod_poscar/layout_words.hpp"
#include "mod_poscar/overlap.hpp"
#include "mod_poscar/reader_state.hpp"
#include "mod_poscar/refusals.hpp"
#include "mod_poscar/species_lines.hpp"
#include "mod_poscar/state.hpp"
#include "mod_poscar/table_memory.hpp"
#include "mod_poscar/where_line.hpp"
#include "textio/connections.hpp"
#include "textio/freeformat.hpp"
#include "textio/io_failure.hpp"
#include "textio/numeric.hpp"
#include "textio/source.hpp"
#include "textio/stops.hpp"

namespace mod_poscar {

namespace {

using namespace reader;

// Atoms whose tables are reserved before any position is read: the count, up
// to what the file could plausibly hold (a position record of 16 bytes), and at
// least this many. Beyond that the tables grow with the records actually read,
// so a count far beyond the file ends at the first missing record, not in memory.
constexpr std::size_t reserved_atoms = std::size_t{1} << 16;
constexpr std::size_t least_record_bytes = 16;

std::size_t atoms_to_reserve(std::size_t count) {
    const std::uint64_t plausible = textio::input_size(unit_poscar) / least_record_bytes;
    return std::min(count, std::max<std::size_t>(reserved_atoms, static_cast<std::size_t>(plausible)));
}

template <class T>
void reserve_table(std::vector<T>& table, std::size_t size) {
    table.reserve(size);
    prepare_table(table.data(), table.capacity() * sizeof(T));
}

// A file that starts as UTF-16 or holds NUL bytes would give a wrong structure
// or an obscure failure: it is refused before any record is read.
void check_plain_text() {
    if (!is_plain_text(textio::input_start(unit_poscar, text_probe_bytes)))
        textio::refuse(refusals::not_plain_text, INPUT_NAME);
}

void read_title() {
    now = {item::title, 0};
    std::string_view record = textio::read_record(unit_poscar);
    growing([&] { TITLE.assign(record); });
    const std::size_t n = std::min(record.size(), sizeof NAMESYS);
    std::copy_n(record.data(), n, NAMESYS);
    std::fill(NAMESYS + n, NAMESYS + sizeof NAMESYS, ' ');
}

// The scale, then the words after it on its record: none that begins like a
// number is one factor; two are three factors, which scale the x, y and z
// components instead (both are read before any is tested).
void read_scale() {
    now = {item::scale, 0};
    const textio::target scale[] = {textio::real_target(alatt)};
    const std::string_view rest = textio::read_values_rest(unit_poscar, scale);
    std::string_view words[2];
    const std::size_t further = further_factors(rest, words);
    three_factors = false;
    if (further == 0) return;
    if (further != 2) textio::refuse(refusals::scale_factors, textio::records_taken(unit_poscar), INPUT_NAME);
    FACTORS = {alatt, 0.0, 0.0};
    for (std::size_t i = 1; i <= 2; ++i) {
        const textio::target factor[] = {textio::real_target(FACTORS[i])};
        textio::read_text_values(unit_poscar, words[i - 1], factor);
    }
    // A subnormal counts as zero, as everywhere in the run.
    for (const double f : FACTORS)
        if (!(std::isnormal(f) && f > 0 && f <= DBL_MAX)) textio::refuse(refusals::factors_not_positive);
    three_factors = true;
}

void read_lattice() {
    for (int k = 1; k <= 3; ++k) {
        now = {item::lattice_vector, k};
        const textio::target v[] = {textio::real_target(acell[idx(1, k)]), textio::real_target(acell[idx(2, k)]),
                                    textio::real_target(acell[idx(3, k)])};
        textio::read_values(unit_poscar, v);
    }
    if (three_factors) {
        // Converted as if the scale were 1.0, component i of each vector times factor i.
        for (int k = 1; k <= 3; ++k)
            for (int i = 1; i <= 3; ++i) acell[idx(i, k)] *= FACTORS[static_cast<std::size_t>(i - 1)];
        alatt = 1.0;
    }
    double volume;
    recip(volume, acell, bcell, ANORM, BNORM);
    // A negative scale is the cell volume in cubic angstrom.
    if (alatt < 0) {
        double d;
        lattic(d);
        alatt = cube_root(std::fabs(alatt) / std::fabs(d));
    }
    for (std::size_t e = 0; e < latt.size(); ++e) latt[e] = acell[e] * alatt;
    recip(volume, latt, relatt, ANORM, BNORM);
    if (!(volume > 0 && volume <= DBL_MAX)) textio::refuse(refusals::bad_lattice);
}

// The next record: the one read past the counts, if any, else the file's.
std::string_view next_record(std::uint64_t& line) {
    if (have_pending) {
        have_pending = false;
        line = pending_line;
        return pending;
    }
    const std::string_view r = textio::read_record(unit_poscar);
    line = textio::records_taken(unit_poscar);
    return r;
}

// The selective-dynamics record (S or s first) and the mode record; a mode
// record whose first word begins like a number is a position, refused.
void read_modes() {
    now = {item::mode, 0};
    cartesian = flag_false;
    l_select_dyn = flag_false;
    std::uint64_t line = 0;
    std::string_view r = next_record(line);
    if (!r.empty() && (r[0] == 'S' || r[0] == 's')) {
        l_select_dyn = flag_true;
        r = next_record(line);
    }
    std::size_t at = 0;
    if (begins_like_number(next_word(r, at))) textio::refuse(refusals::not_a_mode, line, INPUT_NAME);
    mode_line = line;
    TCHAR = r.empty() ? ' ' : r[0];
    if (TCHAR == 'C' || TCHAR == 'c' || TCHAR == 'K' || TCHAR == 'k') cartesian = flag_true;
}

// One record per atom, consecutive; those in the common plain form taken in
// bulk (the same values). A record that ends before the atom's values are
// complete is refused. The tables grow as the records come, so a count far
// beyond the file ends at the first missing record, not in memory.
void read_positions() {
    now = {item::position, 0};
    const auto n = static_cast<std::size_t>(nions);
    const bool flags = l_select_dyn == flag_true;
    growing([&] {
        const std::size_t atoms = atoms_to_reserve(n);
        reserve_table(pos, 3 * atoms);
        if (flags) reserve_table(dynmics, 3 * atoms);
    });
    // The tables take the next atoms a block at a time, an eighth of those
    // read so far and at least 4096 (so at most that beyond the records read);
    // they hold exactly n atoms at the end.
    constexpr std::size_t least_block = 4096;
    std::size_t room = 0;
    for (std::size_t i = 0; i < n;) {
        if (i == room) {
            room = std::min(n, room + std::max(least_block, room / 8));
            growing([&] {
                pos.resize(3 * room, 0.0);
                if (flags) dynmics.resize(3 * room, flag_false);
            });
        }
        i += textio::read_plain_rows(unit_poscar, room - i, 3, &pos[3 * i], flags ? 3 : 0,
                                     flags ? &dynmics[3 * i] : nullptr);
        if (i == room) continue;
        // The row the bulk read stopped at may hold values it stored; a null
        // value must leave what a fresh row holds.
        double* p = &pos[3 * i];
        p[0] = p[1] = p[2] = 0.0;
        std::int32_t* f = flags ? &dynmics[3 * i] : nullptr;
        if (flags) f[0] = f[1] = f[2] = flag_false;
        const textio::target v[] = {textio::real_target(p[0]), textio::real_target(p[1]), textio::real_target(p[2]),
                                    flags ? textio::flag_target(f[0]) : textio::target{},
                                    flags ? textio::flag_target(f[1]) : textio::target{},
                                    flags ? textio::flag_target(f[2]) : textio::target{}};
        if (!textio::read_record_values(unit_poscar, std::span(v, flags ? 6 : 3)))
            textio::refuse(refusals::incomplete_position, textio::records_taken(unit_poscar), INPUT_NAME, i + 1, nions);
        ++i;
    }
    growing([&] {
        reserve_table(itype, n);
        itype.resize(n);
        reserve_table(posca, 3 * n);
        posca.resize(3 * n);
    });
    std::size_t k = 0;
    for (std::size_t s = 0; s < nitype.size(); ++s)
        for (std::int32_t a = 0; a < nitype[s]; ++a) itype[k++] = static_cast<std::int32_t>(s + 1);
}

void convert_positions() {
    const auto n = static_cast<std::size_t>(nions);
    if (cartesian == flag_true) {
        if (three_factors)
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t c = 0; c < 3; ++c) pos[3 * i + c] *= FACTORS[c];
        // The true inverse keeps the sign of positions in a left-handed cell; for
        // a right-handed one it is relatt bit for bit.
        matrix3 inverse;
        dual_basis(latt, inverse);
        kardir(static_cast<std::ptrdiff_t>(n), pos, inverse);
    }
    for (std::size_t i = 0; i < n; ++i)
        dire2car(std::span<const double, 3>(&pos[3 * i], 3), std::span<double, 3>(&posca[3 * i], 3), latt);
}

void check_overlap() {
    std::size_t i = 0, j = 0;
    bool found = false;
    growing([&] { found = first_overlap(posca, static_cast<std::size_t>(nions), i, j); });
    if (found) textio::refuse(refusals::overlap, i + 1, j + 1);
}

}  // namespace

void poscar(const textio::source& input) {
    INPUT_NAME = input.name;
    if (input.from == textio::source::kind::file && !textio::file_exists(input.path))
        textio::refuse(refusals::not_found, input.name);
    textio::connect_input(unit_poscar, input);
    have_pending = false;
    acell.fill(0.0);
    bcell.fill(0.0);
    latt.fill(0.0);
    relatt.fill(0.0);
    try {
        check_plain_text();
        read_title();
        read_scale();
        read_lattice();
        read_species();
        read_modes();
        read_positions();
    } catch (textio::io_failure& f) {
        // The failure goes on to its handler with the line that says where.
        if (says_where(f, unit_poscar)) {
            // One record per atom, right after the mode record (the bulk rows too).
            if (now.what == item::position) now.k = static_cast<std::int64_t>(f.line - mode_line);
            const std::uint64_t line = f.unit != textio::unit_internal ? f.line
                                       : now.what == item::counts  ? counts_line
                                                                   : names_line;
            f.where = where_line(input.name, line, now, f, nions, l_select_dyn == flag_true);
        }
        throw;
    }
    convert_positions();
    check_overlap();
    textio::close_unit(unit_poscar);
}

}  // namespace mod_poscar

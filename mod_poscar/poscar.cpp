// The reader of POSCAR, step by step: the plain-text test, title, scale (one
// factor or three), lattice, the lattice test, species names and counts,
// selective dynamics and coordinate mode, positions one record each, their
// conversion, the overlap test; and the line that says where a read failed.
#include "mod_poscar/poscar.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/crystal.hpp"
#include "crystal/cube_root.hpp"
#include "crystal/lattice.hpp"
#include "crystal/overlap.hpp"
#include "crystal/table_memory.hpp"
#include "mod_poscar/labels.hpp"
#include "mod_poscar/layout_words.hpp"
#include "mod_poscar/reader_pass.hpp"
#include "mod_poscar/refusals.hpp"
#include "mod_poscar/where_line.hpp"
#include "textio/connections.hpp"
#include "textio/freeformat.hpp"
#include "textio/io_failure.hpp"
#include "textio/numeric.hpp"
#include "textio/source.hpp"
#include "textio/stops.hpp"

namespace mod_poscar {

using namespace mod_crystal;

namespace {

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

// Flags of `rows` atoms as the table holds them, one byte each.
void as_bytes(const std::int32_t* flags, std::size_t rows, std::int8_t* out) {
    for (std::size_t k = 0; k < 3 * rows; ++k) out[k] = static_cast<std::int8_t>(flags[k]);
}

// Atoms read in bulk at most at a time, for the flags' stack buffer.
constexpr std::size_t bulk_rows = 1024;


}  // namespace

// A file that starts as UTF-16 or holds NUL bytes would give a wrong structure
// or an obscure failure: it is refused before any record is read.
void reader_pass::check_plain_text() {
    if (!is_plain_text(textio::input_start(unit_poscar, text_probe_bytes)))
        textio::refuse(refusals::not_plain_text, INPUT_NAME);
}

void reader_pass::read_title() {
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
void reader_pass::read_scale() {
    now = {item::scale, 0};
    const textio::target scale[] = {textio::strict_real_target(alatt)};
    const std::string_view rest = textio::read_values_rest(unit_poscar, scale);
    std::string_view words[2];
    const std::size_t further = further_factors(rest, words);
    three_factors = false;
    if (further == 0) return;
    if (further != 2) textio::refuse(refusals::scale_factors, textio::records_taken(unit_poscar), INPUT_NAME);
    FACTORS = {alatt, 0.0, 0.0};
    for (std::size_t i = 1; i <= 2; ++i) {
        const textio::target factor[] = {textio::strict_real_target(FACTORS[i])};
        textio::read_text_values(unit_poscar, words[i - 1], factor);
    }
    // A subnormal counts as zero, as everywhere in the run.
    for (const double f : FACTORS)
        if (!(std::isnormal(f) && f > 0 && f <= DBL_MAX)) textio::refuse(refusals::factors_not_positive);
    three_factors = true;
}

// One record per vector, blank records before it passed over.
void reader_pass::read_lattice() {
    for (int k = 1; k <= 3; ++k) {
        now = {item::lattice_vector, k};
        const textio::target v[] = {textio::strict_real_target(acell[idx(1, k)]),
                                    textio::strict_real_target(acell[idx(2, k)]),
                                    textio::strict_real_target(acell[idx(3, k)])};
        if (!textio::read_filled_record_values(unit_poscar, v))
            textio::refuse(refusals::incomplete_lattice, textio::records_taken(unit_poscar), INPUT_NAME, k);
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
        lattic(*this, d);
        alatt = cube_root(std::fabs(alatt) / std::fabs(d));
    }
    for (std::size_t e = 0; e < latt.size(); ++e) latt[e] = acell[e] * alatt;
    recip(volume, latt, relatt, ANORM, BNORM);
    if (!(volume > 0 && volume <= DBL_MAX)) textio::refuse(refusals::bad_lattice);
}

// The next record: the one read past the counts, if any, else the file's.
std::string_view reader_pass::next_record(std::uint64_t& line) {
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
void reader_pass::read_modes() {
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

void position_words::take(std::string_view rest, const std::vector<std::int32_t>& nitype) {
    if (!all) return;
    bool first = false;
    while (left == 0) {
        left = nitype[species++];
        first = true;
    }
    --left;
    std::array<char, 2> l;
    if (!position_label(rest, l) || (!first && l != labels[species - 1])) {
        all = false;
        return;
    }
    labels[species - 1] = l;
}

// Atom i (from 0) from one record: all of its values given, else refused.
// `rest`, when given, receives the record after them.
void reader_pass::read_position(std::size_t i, bool flags, std::string_view* rest) {
    double* p = &positions[3 * i];
    p[0] = p[1] = p[2] = 0.0;
    std::int32_t f[3] = {flag_false, flag_false, flag_false};
    const textio::target v[] = {textio::strict_real_target(p[0]), textio::strict_real_target(p[1]),
                                textio::strict_real_target(p[2]),
                                flags ? textio::strict_flag_target(f[0]) : textio::target{},
                                flags ? textio::strict_flag_target(f[1]) : textio::target{},
                                flags ? textio::strict_flag_target(f[2]) : textio::target{}};
    if (!textio::read_record_values(unit_poscar, std::span(v, flags ? 6 : 3), rest))
        textio::refuse(refusals::incomplete_position, textio::records_taken(unit_poscar), INPUT_NAME, i + 1, nions);
    if (flags) as_bytes(f, 1, &dynmics[3 * i]);
}

// One record per atom, consecutive; those in the common plain form taken in
// bulk (the same values), unless the words after them may give the labels.
// A record that ends before the atom's values are complete is refused. The
// tables grow as the records come, so a count far beyond the file ends at the
// first missing record, not in memory.
void reader_pass::read_positions() {
    now = {item::position, 0};
    const auto n = static_cast<std::size_t>(nions);
    const bool flags = l_select_dyn == flag_true;
    const bool guess = vasp4 == flag_true;
    growing([&] {
        words_after = {};
        if (guess) words_after.labels.resize(nitype.size());
        const std::size_t atoms = atoms_to_reserve(n);
        reserve_table(positions, 3 * atoms);
        if (flags) reserve_table(dynmics, 3 * atoms);
    });
    // The tables take the next atoms a block at a time, an eighth of those
    // read so far and at least 4096 (so at most that beyond the records read);
    // they hold exactly n atoms at the end.
    constexpr std::size_t least_block = 4096;
    std::size_t room = 0;
    std::int32_t f[3 * bulk_rows];  // the flags of a bulk read, before they become bytes
    for (std::size_t i = 0; i < n;) {
        if (i == room) {
            room = std::min(n, room + std::max(least_block, room / 8));
            growing([&] {
                positions.resize(3 * room, 0.0);
                if (flags) dynmics.resize(3 * room, flag_false);
            });
        }
        if (guess) {
            // In bulk too, with the words after the values of each row.
            std::string_view rests[256];
            const std::size_t got = textio::read_plain_rows(unit_poscar, std::min(room - i, std::size(rests)), 3,
                                                            &positions[3 * i], flags ? 3 : 0, flags ? f : nullptr, rests);
            if (flags) as_bytes(f, got, &dynmics[3 * i]);
            for (std::size_t k = 0; k < got; ++k) words_after.take(rests[k], nitype);
            i += got;
            if (got > 0) continue;
            read_position(i++, flags, &rests[0]);
            words_after.take(rests[0], nitype);
            continue;
        }
        const std::size_t most = std::min(room - i, bulk_rows);
        const std::size_t got = textio::read_plain_rows(unit_poscar, most, 3, &positions[3 * i], flags ? 3 : 0,
                                                        flags ? f : nullptr);
        if (flags) as_bytes(f, got, &dynmics[3 * i]);
        i += got;
        if (got == most) continue;
        // The row the bulk read stopped at may hold values it stored; a null
        // flag must leave what a fresh row holds (read_position sets it first).
        read_position(i++, flags, nullptr);
    }
}

// Without a names line: the labels of the words after the positions, else
// of a formula title, else of the title's words, else X1, X2, ...
void reader_pass::settle_labels() {
    if (vasp4 == flag_false) return;
    if (words_after.all) {
        std::copy(words_after.labels.begin(), words_after.labels.end(), ele_name.begin());
        labels_from = label_source::positions;
    } else if (formula_labels(TITLE, nitype, ele_name) || title_labels(TITLE, ele_name)) {
        labels_from = label_source::title;
    } else {
        numbered_labels(ele_name);
        labels_from = label_source::numbered;
    }
}

// Refuses the first overlapping pair of the atoms, numbered from 1.
void reader_pass::check_overlap(const atom_places& at) {
    std::size_t i = 0, j = 0;
    bool found = false;
    growing([&] { found = first_overlap(at, static_cast<std::size_t>(nions), i, j); });
    if (found) textio::refuse(refusals::overlap, i + 1, j + 1);
}

// The overlap test on the Cartesian places of the atoms, made from the one
// table as they are needed: for Direct input its dire2car; Cartesian input
// keeps its numbers as read (times the factors), for STRU, and the test takes
// the places its fractional coordinates give back (kardir, then dire2car).
void reader_pass::convert_positions() {
    if (cartesian != flag_true) {
        check_overlap({positions.data(), nullptr, &latt});
        return;
    }
    if (three_factors)
        for (std::size_t k = 0; k < positions.size(); ++k) positions[k] *= FACTORS[k % 3];
    // The true inverse keeps the sign of positions in a left-handed cell; for
    // a right-handed one it is relatt bit for bit.
    matrix3 inverse;
    dual_basis(latt, inverse);
    check_overlap({positions.data(), &inverse, &latt});
}

crystal poscar(const textio::source& input, const poscar_options& options) {
    if (input.from == textio::source::kind::file && !textio::file_exists(input.path))
        textio::refuse(refusals::not_found, input.name);
    textio::connect_input(unit_poscar, input);
    reader_pass r(input.name);
    // Told however the reading ends.
    struct tell {
        reader_pass& r;
        const poscar_options& options;
        ~tell() {
            if (options.found != nullptr) *options.found = {r.labels_from, r.vasp4};
            if (options.unfinished != nullptr && std::uncaught_exceptions() > 0)
                *options.unfinished = std::move(static_cast<crystal&>(r));
        }
    } told{r, options};
    try {
        r.check_plain_text();
        r.read_title();
        r.read_scale();
        r.read_lattice();
        r.read_species();
        r.read_modes();
        r.read_positions();
        r.settle_labels();
    } catch (textio::io_failure& f) {
        // The failure goes on to its handler with the line that says where.
        if (says_where(f, unit_poscar)) {
            // One record per atom, right after the mode record (the bulk rows too).
            if (r.now.what == item::position) r.now.k = static_cast<std::int64_t>(f.line - r.mode_line);
            const std::uint64_t line = f.unit != textio::unit_internal ? f.line
                                       : r.now.what == item::counts  ? r.counts_line
                                                                     : r.names_line;
            f.where = where_line(input.name, line, r.now, f, r.nions, r.l_select_dyn == flag_true);
        }
        throw;
    }
    r.convert_positions();
    textio::close_unit(unit_poscar);
    return std::move(static_cast<crystal&>(r));
}

}  // namespace mod_poscar

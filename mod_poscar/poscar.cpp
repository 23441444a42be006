// The reader of POSCAR, step by step: title, scale, lattice, the lattice test,
// species names and counts, selective dynamics and coordinate mode, positions,
// their conversion, and the overlap test.
#include "mod_poscar/poscar.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "mod_poscar/cube_root.hpp"
#include "mod_poscar/labels.hpp"
#include "mod_poscar/lattice.hpp"
#include "mod_poscar/num_elements.hpp"
#include "mod_poscar/overlap.hpp"
#include "mod_poscar/refusals.hpp"
#include "mod_poscar/state.hpp"
#include "mod_poscar/table_memory.hpp"
#include "textio/connections.hpp"
#include "textio/freeformat.hpp"
#include "textio/io_failure.hpp"
#include "textio/numeric.hpp"
#include "textio/source.hpp"
#include "textio/stops.hpp"

namespace mod_poscar {

namespace {

using textio::is_digit;

// Saved values of the reader.
char NAMESYS[40];
std::string TITLE;  // the first record whole, for labels without a name line
std::string LINE1, LINE2;
char TCHAR = '\0';
vec3 ANORM{}, BNORM{};
std::string_view INPUT_NAME = "POSCAR";  // how refusals name the input being read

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

// Table growth that runs out of memory ends the run with failure 41.
template <class F>
void growing(F f) {
    try {
        f();
    } catch (const std::bad_alloc&) {
        textio::raise_io_failure(textio::out_of_memory, 0, "");
    }
}

// A name or counts record as held: blank-padded to at least 255 characters and
// at least one blank past its end, so a field that ends the record is counted.
void hold(std::string_view record, std::string& line) {
    growing([&] {
        line.assign(record);
        line.append(std::max<std::size_t>(255, record.size() + 1) - record.size(), ' ');
    });
}

// The name line without hash suffixes: a slash and what follows it up to the
// next blank, tab or comma is dropped (Re/5e0f28cc669 reads as Re).
void drop_hash_suffixes(const std::string& names, std::string& out) {
    growing([&] {
        out.clear();
        out.reserve(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] != '/') {
                out += names[i];
                continue;
            }
            while (i + 1 < names.size() && names[i + 1] != ' ' && names[i + 1] != '\t' && names[i + 1] != ',') ++i;
        }
        if (out.size() < names.size()) out.append(names.size() - out.size(), ' ');
    });
}

void read_title() {
    std::string_view record = textio::read_record(unit_poscar);
    growing([&] { TITLE.assign(record); });
    const std::size_t n = std::min(record.size(), sizeof NAMESYS);
    std::copy_n(record.data(), n, NAMESYS);
    std::fill(NAMESYS + n, NAMESYS + sizeof NAMESYS, ' ');
}

void read_lattice() {
    const textio::target scale[] = {textio::real_target(alatt)};
    textio::read_values(unit_poscar, scale);
    for (int k = 1; k <= 3; ++k) {
        const textio::target v[] = {textio::real_target(acell[idx(1, k)]), textio::real_target(acell[idx(2, k)]),
                                    textio::real_target(acell[idx(3, k)])};
        textio::read_values(unit_poscar, v);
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

// Species names (when the record after the lattice is not a counts line) and
// counts; refuses a negative count and a structure without atoms.
void read_species() {
    vasp4 = flag_true;
    hold(textio::read_record(unit_poscar), LINE1);
    TCHAR = ' ';
    const textio::target probe[] = {textio::text_target(&TCHAR, 1)};
    textio::read_line_values(LINE1, probe);
    const std::string* counts = &LINE1;
    if (!is_digit(TCHAR)) {
        vasp4 = flag_false;
        hold(textio::read_record(unit_poscar), LINE2);
        counts = &LINE2;
    }
    num_elements(*counts, static_cast<std::ptrdiff_t>(counts->size()), ntype);
    const auto n = static_cast<std::size_t>(std::max(ntype, 0));
    std::vector<textio::target> targets;
    growing([&] {
        nitype.assign(n, 0);
        ele_name.assign(n, {' ', ' '});
        targets.reserve(n);
    });
    if (vasp4 == flag_false) {
        std::string names;
        drop_hash_suffixes(LINE1, names);
        for (auto& e : ele_name) targets.push_back(textio::text_target(e.data(), 2));
        textio::read_line_values(names, targets);
        targets.clear();
    }
    for (auto& c : nitype) targets.push_back(textio::integer_target(c));
    textio::read_line_values(*counts, targets);
    if (vasp4 == flag_true) title_labels(TITLE, ele_name);

    nions = 0;
    for (std::size_t s = 0; s < n; ++s) {
        if (nitype[s] < 0) textio::refuse(refusals::negative_count, s + 1);
        nions += nitype[s];
    }
    if (nions == 0) textio::refuse(refusals::no_atoms, INPUT_NAME);
}

void read_modes() {
    cartesian = flag_false;
    l_select_dyn = flag_false;
    textio::read_record_char(unit_poscar, TCHAR);
    if (TCHAR == 'S' || TCHAR == 's') {
        l_select_dyn = flag_true;
        textio::read_record_char(unit_poscar, TCHAR);
    }
    if (TCHAR == 'C' || TCHAR == 'c' || TCHAR == 'K' || TCHAR == 'k') cartesian = flag_true;
}

// One free-format read per atom, position records in the common plain form
// taken in bulk (the same values); the tables grow as the records come, so a
// count far beyond the file ends at the first missing record, not in memory.
void read_positions() {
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
        if (flags) {
            std::int32_t* f = &dynmics[3 * i];
            f[0] = f[1] = f[2] = flag_false;
            const textio::target v[] = {textio::real_target(p[0]), textio::real_target(p[1]), textio::real_target(p[2]),
                                        textio::flag_target(f[0]), textio::flag_target(f[1]), textio::flag_target(f[2])};
            textio::read_values(unit_poscar, v);
        } else {
            const textio::target v[] = {textio::real_target(p[0]), textio::real_target(p[1]), textio::real_target(p[2])};
            textio::read_values(unit_poscar, v);
        }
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
    acell.fill(0.0);
    bcell.fill(0.0);
    latt.fill(0.0);
    relatt.fill(0.0);
    read_title();
    read_lattice();
    read_species();
    read_modes();
    read_positions();
    convert_positions();
    check_overlap();
    textio::close_unit(unit_poscar);
}

}  // namespace mod_poscar

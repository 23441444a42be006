// libFuzzer target: the STRU reader in-process on arbitrary bytes.
//
// Each input is read from memory as a STRU; the outcome must be one of:
//   - a value that holds together: as many moves as positions, every block
//     matched to a species line of its label, the counts adding up to the
//     atoms, every extra naming an atom with 1 or 3 numbers, all finite;
//   - a refusal whose line is one of the STRU table's entries with its status;
//   - read failure 64 on the input's unit with the line that says where, or 41
//     (memory, or a line over the bound with that line).
// A value read is then written as POSCAR in memory and that POSCAR read back:
// accepted with the file's atoms, or refused.
// Anything else (a crash, a sanitizer report, a hang caught by -timeout, any
// other exception) aborts with a message.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "fills.hpp"
#include "mod_poscar/poscar.hpp"
#include "mod_poscar/poscar_writer.hpp"
#include "mod_stru/refusals.hpp"
#include "mod_stru/stru_reader.hpp"
#include "textio/io_failure.hpp"
#include "textio/source.hpp"
#include "textio/stops.hpp"
#include "textio/connections.hpp"
#include "velkorin/conversion/fpmode.hpp"
#include "velkorin/conversion/stru_to_poscar.hpp"

namespace {

namespace sr = mod_stru::refusals;

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "\n*** velkorin fuzz stru: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

constexpr const textio::refusal_text* table[] = {
    &sr::bad_lattice,     &sr::overlap,         &sr::no_atoms,         &sr::not_plain_text,  &sr::no_section,
    &sr::no_vectors,      &sr::second_section,  &sr::not_a_number,     &sr::not_a_keyword,   &sr::not_a_count,
    &sr::not_a_flag,      &sr::keyword_twice,   &sr::keyword_numbers,  &sr::not_a_mode,      &sr::no_lattice_constant,
    &sr::no_vector,       &sr::no_magnetism,    &sr::no_count,         &sr::unlisted_species, &sr::label_not_a_name,
    &sr::incomplete_position, &sr::ends_in_block,
};

void check_refusal(const textio::refusal& r) {
    for (const textio::refusal_text* t : table)
        if (t->status == r.status && fills(t->format, r.line)) return;
    fault("refusal not of the table: " + std::to_string(r.status) + " " + r.line);
}

void check_value(const mod_stru::stru_file& f) {
    if (f.moves.size() != f.positions.size() || f.positions.size() % 3 != 0) fault("tables of different sizes");
    std::size_t atoms = 0;
    std::size_t taken[64] = {};
    for (const mod_stru::species_block& b : f.blocks) {
        if (b.species >= f.species.size() || f.species[b.species].label != b.label) fault("block matched wrongly");
        if (b.atoms < 0) fault("negative count");
        atoms += static_cast<std::size_t>(b.atoms);
        if (b.species < 64) ++taken[b.species];
    }
    for (std::size_t s = 0; s < 64 && s < f.species.size(); ++s)
        if (taken[s] > 1) fault("two blocks take one species line");
    if (atoms != f.atoms() || atoms == 0) fault("counts do not add up to the atoms");
    for (const double v : f.positions)
        if (!std::isfinite(v)) fault("a position not finite");
    for (const std::uint8_t m : f.moves)
        if (m > 1) fault("a move flag not 0 or 1");
    if (!(f.lattice_constant > 0) || !std::isfinite(f.lattice_constant)) fault("lattice constant accepted");
    for (const auto* list : {&f.velocities, &f.moments, &f.angle1, &f.angle2, &f.lambdas, &f.constraints})
        for (const mod_stru::atom_numbers& a : *list) {
            if (a.atom >= atoms || (a.count != 1 && a.count != 3)) fault("an extra of no atom or with a wrong count");
            for (std::uint32_t k = 0; k < a.count; ++k)
                if (!std::isfinite(a.values[k])) fault("an extra not finite");
        }
}

void check_failure(const textio::io_failure& f) {
    const bool where = f.where.rfind("velkorin: STRU line ", 0) == 0;
    if (f.number == textio::out_of_memory) {
        if (f.unit == mod_stru::unit_stru_input && f.file == "STRU" && where) return;
        if (f.unit != 0 || !f.file.empty() || !f.where.empty()) fault("41 with a unit or file");
        return;
    }
    if (f.number != textio::conversion_error) fault("failure " + std::to_string(f.number));
    if (f.unit != mod_stru::unit_stru_input || f.file != "STRU" || !where)
        fault("64 that does not say where: " + f.where);
}

// The unit the POSCAR of a value is written to.
constexpr int unit_poscar_out = 12;

void check_poscar_back(mod_stru::stru_file& f) {
    const std::size_t atoms = f.atoms();
    std::string text;
    {
        const velkorin::stru_poscar p = velkorin::poscar_of(f);
        textio::connect_memory_output(unit_poscar_out, text);
        mod_poscar::write_poscar(unit_poscar_out, p.text);
        textio::close_unit(unit_poscar_out);
    }
    try {
        const mod_crystal::crystal c = mod_poscar::poscar(textio::memory_source(text, "POSCAR"));
        if (c.nions != static_cast<std::int64_t>(atoms)) fault("the POSCAR written reads back with other atoms");
    } catch (const textio::refusal&) {
    } catch (const textio::io_failure&) {
    }
    textio::close_all(false);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velkorin::set_floating_point_mode();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        mod_stru::stru_file f = mod_stru::read_stru(textio::memory_source(bytes, "STRU"));
        check_value(f);
        check_poscar_back(f);
    } catch (const textio::refusal& r) {
        check_refusal(r);
    } catch (const textio::io_failure& f) {
        check_failure(f);
    } catch (const std::bad_alloc&) {
    } catch (...) {
        fault("an exception of another kind");
    }
    return 0;
}

// The checks of a whole STRU: sections, block matching, the first label, the
// lattice, the atoms, and the overlap test on Cartesian positions in angstrom.
#include "mod_stru/checks.hpp"

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "crystal/lattice.hpp"
#include "crystal/overlap.hpp"
#include "crystal/table_memory.hpp"
#include "mod_stru/angstrom_scale.hpp"
#include "mod_stru/bohr.hpp"
#include "mod_stru/refusals.hpp"
#include "textio/numeric.hpp"
#include "textio/stops.hpp"

namespace mod_stru {

namespace {

using mod_crystal::idx;
using mod_crystal::matrix3;

void check_sections(const sections_seen& seen, std::string_view name) {
    for (const section s : {section::species, section::constant, section::vectors, section::positions}) {
        if (seen.given[static_cast<std::size_t>(s)]) continue;
        if (s == section::vectors) textio::refuse(refusals::no_vectors, name);
        textio::refuse(refusals::no_section, name, section_keyword(s));
    }
}

// The k-th block labelled X takes the k-th species line labelled X.
void match_blocks(stru_file& f, std::string_view name) {
    std::vector<bool> taken(f.species.size(), false);
    for (species_block& b : f.blocks) {
        std::size_t s = 0;
        while (s < f.species.size() && (taken[s] || f.species[s].label != b.label)) ++s;
        if (s == f.species.size()) textio::refuse(refusals::unlisted_species, b.label_line, name, std::string_view(b.label).substr(0, 20));
        taken[s] = true;
        b.species = s;
    }
}

// The lattice in angstrom; the cell's volume must be finite and positive.
matrix3 check_lattice(const stru_file& f) {
    const double lc = f.lattice_constant;
    if (!(std::isfinite(lc) && lc > 0)) textio::refuse(refusals::bad_lattice);
    // The scale of the POSCAR written from the file: its cell and its Direct
    // places are then that POSCAR's, bit for bit, and the two pass or fail the
    // cell and overlap tests alike.
    const double scale = angstrom_scale_value(angstrom_scale(lc));
    matrix3 latt, reciprocal;
    for (std::size_t e = 0; e < latt.size(); ++e) latt[e] = f.vectors[e] * scale;
    double volume;
    mod_crystal::vec3 anorm, bnorm;
    mod_crystal::recip(volume, latt, reciprocal, anorm, bnorm);
    if (!(volume > 0 && volume <= DBL_MAX)) textio::refuse(refusals::bad_lattice);
    return latt;
}

// Each atom's Cartesian position in angstrom in a centred mode: the centre's
// place added, one operation a step.
void centred_angstrom(const stru_file& f, const matrix3& latt, std::vector<double>& out) {
    const std::size_t n = f.atoms();
    const double* p = f.positions.data();
    mod_crystal::vec3 centre = centre_fraction(f.mode);
    mod_crystal::dire2car(centre, centre, latt);
    for (std::size_t i = 0; i < 3 * n; i += 3)
        for (int k = 0; k < 3; ++k) out[i + k] = p[i + k] + centre[k];
}

// A Cartesian mode's factor to angstrom, as a diagonal matrix: through it each
// place is the product of the factor and the coordinate, plus products with
// zero (which change no difference between two places). 0 for a centred mode.
double cartesian_factor(const stru_file& f) {
    switch (f.mode) {
        case coordinate_mode::cartesian: return f.lattice_constant * bohr;
        case coordinate_mode::cartesian_au: return bohr;
        case coordinate_mode::cartesian_angstrom: return 1.0;
        default: return 0.0;
    }
}

void check_overlap(const stru_file& f, const matrix3& latt) {
    std::size_t i = 0, j = 0;
    bool found = false;
    mod_crystal::growing([&] {
        // Direct and uncentred Cartesian positions give their places as the
        // test takes them, without a second table of every atom (24 MB at
        // 10^6: a Cartesian STRU of 10^6 atoms read in 46 MiB, not 70).
        if (f.mode == coordinate_mode::direct) {
            found = mod_crystal::first_overlap(mod_crystal::atom_places{f.positions.data(), nullptr, &latt}, f.atoms(), i, j);
            return;
        }
        if (const double factor = cartesian_factor(f); factor != 0.0) {
            matrix3 diagonal{};
            for (int k = 1; k <= 3; ++k) diagonal[idx(k, k)] = factor;
            found = mod_crystal::first_overlap(mod_crystal::atom_places{f.positions.data(), nullptr, &diagonal}, f.atoms(), i, j);
            return;
        }
        std::vector<double> posca(f.positions.size());
        centred_angstrom(f, latt, posca);
        found = mod_crystal::first_overlap(posca, f.atoms(), i, j);
    });
    if (found) textio::refuse(refusals::overlap, i + 1, j + 1);
}

}  // namespace

void check_stru(stru_file& f, const sections_seen& seen, std::string_view name) {
    check_sections(seen, name);
    match_blocks(f, name);
    if (!f.blocks.empty() && (f.blocks[0].label.empty() || !textio::is_letter(f.blocks[0].label[0])))
        textio::refuse(refusals::label_not_a_name, f.blocks[0].label_line, name,
                       std::string_view(f.blocks[0].label).substr(0, 20));
    const matrix3 latt = check_lattice(f);
    if (f.atoms() == 0) textio::refuse(refusals::no_atoms, name);
    check_overlap(f, latt);
}

}  // namespace mod_stru

// The POSCAR of a STRU: labels and counts in block order, the scale in
// angstrom, positions into units of the scale. Each step below is one IEEE
// operation in the order written (the build keeps them apart: no contraction).
#include "velkorin/conversion/stru_to_poscar.hpp"

#include <algorithm>
#include <array>

#include "mod_stru/angstrom_scale.hpp"
#include "mod_stru/magmom_line.hpp"

namespace velkorin {

namespace {

using mod_stru::coordinate_mode;

void into_scale_units(mod_stru::stru_file& f, double scale) {
    std::vector<double>& p = f.positions;
    switch (f.mode) {
        case coordinate_mode::direct:
        case coordinate_mode::cartesian: return;
        case coordinate_mode::cartesian_au:
            for (double& x : p) x = x / f.lattice_constant;
            return;
        case coordinate_mode::cartesian_angstrom:
            for (double& x : p) x = x / scale;
            return;
        default: break;
    }
    // The centre in angstrom: each vector's components times the scale, times
    // its fraction, summed over the three vectors in order.
    const std::array<double, 3> fraction = mod_stru::centre_fraction(f.mode);
    std::array<double, 3> centre{};
    for (int i = 0; i < 3; ++i) {
        const auto term = [&](int k) { return (f.vectors[static_cast<std::size_t>(i + 3 * k)] * scale) * fraction[k]; };
        centre[i] = (term(0) + term(1)) + term(2);
    }
    for (std::size_t a = 0; a < p.size(); a += 3)
        for (std::size_t i = 0; i < 3; ++i) p[a + i] = (p[a + i] + centre[i]) / scale;
}

}  // namespace

std::uint8_t dropped_of(const mod_stru::stru_file& f, bool moments_written) {
    std::uint8_t bits = 0;
    if (!f.velocities.empty()) bits |= dropped_velocities;
    if (!f.lambdas.empty()) bits |= dropped_lambda;
    if (!f.constraints.empty()) bits |= dropped_sc;
    if (!moments_written && mod_stru::has_moments(f)) bits |= dropped_moments;
    return bits;
}

stru_poscar::stru_poscar(mod_stru::stru_file& f) : scale(mod_stru::angstrom_scale(f.lattice_constant)) {
    for (const mod_stru::species_block& b : f.blocks) {
        labels.push_back(b.label);
        counts.push_back(b.atoms);
    }
    into_scale_units(f, mod_stru::angstrom_scale_value(scale));
    text.labels = labels;
    text.counts = counts;
    text.scale = scale;
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t i = 0; i < 3; ++i) text.vectors[k][i] = f.vectors[i + 3 * k];
    text.cartesian = f.mode != coordinate_mode::direct;
    text.selective = std::find(f.moves.begin(), f.moves.end(), std::uint8_t{0}) != f.moves.end();
    text.positions = f.positions;
    text.moves = f.moves;
}

}  // namespace velkorin

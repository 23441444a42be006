// A STRU as a POSCAR: what the POSCAR writer is given for it, and what the
// STRU holds that a POSCAR does not carry.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "mod_poscar/poscar_writer.hpp"
#include "mod_stru/stru_file.hpp"

namespace velkorin {

enum dropped_bits : std::uint8_t { dropped_velocities = 1, dropped_lambda = 2, dropped_sc = 4, dropped_moments = 8 };

// What the file holds that its POSCAR does not carry (moments: only when !moments_written).
std::uint8_t dropped_of(const mod_stru::stru_file& f, bool moments_written);

// The POSCAR of a STRU. `text` views the members here and the file's
// positions and moves, so it is made in place and never copied or moved.
struct stru_poscar {
    std::string scale;
    std::vector<std::string> labels;
    std::vector<std::int32_t> counts;
    mod_poscar::poscar_text text;

    explicit stru_poscar(mod_stru::stru_file& f);
    stru_poscar(const stru_poscar&) = delete;
    stru_poscar& operator=(const stru_poscar&) = delete;
};

// Rewrites f.positions in place into the POSCAR's units (no second table: a
// million atoms keep the run within its memory bound): Direct and Cartesian
// as they are, Cartesian_au divided by the lattice constant, Cartesian_angstrom
// by the scale, a centred form with the centre's Cartesian position in
// angstrom added first. Returned as a prvalue: its views stay valid while f lives.
inline stru_poscar poscar_of(mod_stru::stru_file& f) { return stru_poscar(f); }

}  // namespace velkorin

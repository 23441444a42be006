// What a STRU file holds, as read: species lines, lattice, coordinate mode,
// species blocks, and per-atom tables of positions, move flags and extras.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "crystal/crystal.hpp"

namespace mod_stru {

// One line of ATOMIC_SPECIES: label, then mass, file and type when given.
struct species_line {
    std::string label;
    bool has_mass = false;
    double mass = 0.0;
    std::string file;  // empty when not given
    std::string type;  // empty when not given
    std::uint64_t line = 0;
};

enum class coordinate_mode : std::uint8_t {
    direct,
    cartesian,           // units of the lattice constant
    cartesian_au,        // bohr
    cartesian_angstrom,  // angstrom
    cartesian_angstrom_center_xy,
    cartesian_angstrom_center_xz,
    cartesian_angstrom_center_yz,
    cartesian_angstrom_center_xyz,
};

// The fractional point a centred mode measures from; the origin for the others.
inline std::array<double, 3> centre_fraction(coordinate_mode m) {
    switch (m) {
        case coordinate_mode::cartesian_angstrom_center_xy: return {0.5, 0.5, 0.0};
        case coordinate_mode::cartesian_angstrom_center_xz: return {0.5, 0.0, 0.5};
        case coordinate_mode::cartesian_angstrom_center_yz: return {0.0, 0.5, 0.5};
        case coordinate_mode::cartesian_angstrom_center_xyz: return {0.5, 0.5, 0.5};
        default: return {0.0, 0.0, 0.0};
    }
}

// One species block of ATOMIC_POSITIONS, in file order.
struct species_block {
    std::string label;
    std::size_t species = 0;  // the ATOMIC_SPECIES line it takes, from 0
    double magnetism = 0.0;
    std::int32_t atoms = 0;
    std::uint64_t label_line = 0;
};

// An extra of one atom: its index (over all blocks, from 0) and its numbers.
struct atom_numbers {
    std::uint64_t atom = 0;
    std::uint32_t count = 0;  // 1 or 3
    double values[3] = {0.0, 0.0, 0.0};
};

struct stru_file {
    std::vector<species_line> species;
    double lattice_constant = 0.0;  // bohr
    mod_crystal::matrix3 vectors{};  // column j is lattice vector j, in lattice constants
    coordinate_mode mode = coordinate_mode::direct;
    std::vector<species_block> blocks;
    std::vector<double> positions;     // 3 x atoms, as written, in block order
    std::vector<std::uint8_t> moves;   // 3 x atoms: 1 moves along that axis, 0 held
    // Extras, listed only for the atoms that give them, in atom order: a file
    // without them costs nothing.
    std::vector<atom_numbers> velocities;  // 3 numbers
    std::vector<atom_numbers> moments;     // mag or magmom: 1 or 3
    std::vector<atom_numbers> angle1, angle2;  // 1 number, degrees
    std::vector<atom_numbers> lambdas, constraints;  // lambda and sc: 1 or 3

    std::size_t atoms() const { return positions.size() / 3; }
};

}  // namespace mod_stru

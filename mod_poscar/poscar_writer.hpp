// The POSCAR writer: every record of a POSCAR from views of what it says.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mod_poscar {

// What a POSCAR file says, as views.
struct poscar_text {
    std::span<const std::string> labels;   // species in order
    std::span<const std::int32_t> counts;  // atoms of each
    std::string_view scale;                // the scale's text as written
    std::array<std::array<double, 3>, 3> vectors{};  // vectors[k]: lattice vector k+1, as written
    bool cartesian = false;                // "Cartesian", else "Direct"
    bool selective = false;                // "Selective dynamics" and the T/F flags
    std::span<const double> positions;     // 3 per atom
    std::span<const std::uint8_t> moves;   // 3 per atom, 1 is T; read only when selective
};

// Writes every record of the file to the unit (a textio output): the title
// (each label followed by its count), the scale after two blanks, the three
// vectors, the names and counts lines, "Selective dynamics" when selective,
// the mode, then one record per atom. Numbers are shortest decimals, each
// right-aligned in a field of 22, labels and counts in fields of 5; a text
// that does not leave a blank in its field is written after one blank.
void write_poscar(int unit, const poscar_text& p);

}  // namespace mod_poscar

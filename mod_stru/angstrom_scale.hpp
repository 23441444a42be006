// The POSCAR scale of a STRU lattice constant: angstrom, as short as it can be
// written while converting back to the same constant.
#pragma once
#include <string>

namespace mod_stru {

// The scale a POSCAR gives for this lattice constant (bohr): the shortest decimal s with
// s / bohr == lattice_constant (one IEEE division), else the 17-digit decimal of lattice_constant * bohr.
std::string angstrom_scale(double lattice_constant);

// The double that scale's text reads as.
double angstrom_scale_value(const std::string& scale);

}  // namespace mod_stru

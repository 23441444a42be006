// The starting moments of a STRU as one INCAR line.
#pragma once
#include <string>

#include "mod_stru/stru_file.hpp"

namespace mod_stru {

// Any atom's mag or angles given, or any species magnetism not 0.
bool has_moments(const stru_file& f);

// "MAGMOM = ...\n": each atom's moment (its mag, else its block's magnetism),
// a run of equal values (equal bits) as n*v, each value its shortest decimal.
// Three numbers an atom when any atom gives three mag numbers or an angle: a
// collinear m as 0 0 m, m with angle1 a1 and angle2 a2 (degrees, 0 when not
// given) as m sin a1 cos a2, m sin a1 sin a2, m cos a1.
std::string magmom_line(const stru_file& f);

}  // namespace mod_stru

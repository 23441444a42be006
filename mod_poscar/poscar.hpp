// The reader of POSCAR: fills the crystal structure state or ends the run.
#pragma once
#include "textio/source.hpp"

namespace mod_poscar {

// The unit the input is connected as while it is read; diagnostics quote it.
inline constexpr int unit_poscar = 2;

// Reads the structure from the source (poscar(textio::file_source("POSCAR")) is
// the program's run). Returns only when the input was accepted; otherwise
// raises a refusal or an io_failure. A file that does not exist is refused
// (status 1) with a line that names the input.
void poscar(const textio::source& input);

}  // namespace mod_poscar

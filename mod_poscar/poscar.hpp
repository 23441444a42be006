// The reader of POSCAR: fills the crystal structure state or ends the run.
#pragma once

namespace mod_poscar {

// Returns only when the input was accepted; otherwise raises a refusal or an io_failure.
void poscar();

}  // namespace mod_poscar

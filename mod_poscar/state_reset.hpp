// Back to the state at process start, so that one process can read more than
// one structure (the tests do; the program never does).
#pragma once

namespace mod_poscar {

void reset_state();

}  // namespace mod_poscar

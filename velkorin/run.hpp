// One conversion: read POSCAR, check it, connect STRU and write it.
#pragma once

namespace velkorin {

// Raises a refusal, the silent stop or an io_failure; returns after the last
// record of STRU has been handed to its connection.
void convert();

}  // namespace velkorin

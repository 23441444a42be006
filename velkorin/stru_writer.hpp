// The structure file writer: STRU records from the crystal structure state.
#pragma once

namespace velkorin {

// Refuses (status 5) when a value the writer would write does not fit its field.
void check_stru_fields();

// Writes every record of STRU to the unit.
void write_stru(int unit);

}  // namespace velkorin

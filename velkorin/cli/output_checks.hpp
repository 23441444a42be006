// The check that no output of a run is a file the run reads: each input's
// output, and the report, against the inputs and the files read beside them.
#pragma once
#include <vector>

#include "velkorin/cli/command_line.hpp"
#include "velkorin/cli/inputs.hpp"

namespace velkorin {

// Raises usage_error for the first output, in input order, that is an input or
// a file the run reads (POTCAR beside an input with --potcar, the --incar file,
// the --files-from list), then for a report that is any of these or an output.
// Files are the same by device and inode (through links; "-" by standard input's
// or output's descriptor), a name not there yet by its directory as the system
// resolves it and the name. Checked with --check too.
void check_outputs_not_read(const std::vector<input>& inputs, const command_line& c);

}  // namespace velkorin

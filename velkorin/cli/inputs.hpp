// The inputs of a run and the file each one writes: INPUT files, directories and
// "-", the --files-from list, output paths beside the inputs, and the checks that
// two inputs never write one file.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "velkorin/cli/command_line.hpp"
#include "velkorin/input/input.hpp"

namespace velkorin {

// Whether the command line names its inputs (an INPUT or --files-from): their
// failures are then told in lines that name them, whatever their number.
bool names_inputs(const command_line& c);

// Every input of the command line in order (the list's after the arguments); the
// default ./POSCAR -> ./STRU when there is neither. -o DIR writes DIR/STRU. Reads
// the list; raises usage_error for -o with several inputs, "-" twice or with
// "--files-from -", a list that cannot be read or holds a bad entry, two inputs
// that would write the same file (compared on the output's directory as the
// system resolves it; not with --check), and an output that is a file the run
// reads (output_checks.hpp).
std::vector<input> resolve_inputs(const command_line& c);

}  // namespace velkorin

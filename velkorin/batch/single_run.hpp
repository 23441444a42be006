// The run of one input: converted in this process, with no child and no summary.
#pragma once
#include "velkorin/cli/command_line.hpp"
#include "velkorin/cli/report_file.hpp"
#include "velkorin/input/input.hpp"

namespace velkorin {

// -n's skip or the conversion, the lines a run that names its input prints, and
// the input's report line; returns the exit status (the report is not closed).
int run_single(const input& in, const command_line& c, report_file& report);

}  // namespace velkorin

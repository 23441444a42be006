// Several inputs: each converted in a process of its own, up to -j at once, with
// the per-input lines, the progress line, the report and the summary.
#pragma once
#include <vector>

#include "velkorin/cli/command_line.hpp"
#include "velkorin/cli/inputs.hpp"
#include "velkorin/cli/report_json.hpp"
#include "velkorin/conversion/outcome.hpp"

namespace velkorin {

// Runs every input and returns the exit status: 0 when none failed, 10 when
// some did; 130, 143 or 129 after SIGINT, SIGTERM or SIGHUP (no conversion
// started after it; running ones end after SIGINT, are stopped after the others).
int run_batch(const std::vector<input>& inputs, const command_line& c, report_file& report);

// True when -n finds the input's output file there (a link counts, even to nothing).
bool output_exists(const input& in);

// The CPUs this process may run on.
unsigned available_cpus();

}  // namespace velkorin

// Several inputs: each converted in a process of its own, up to -j at once, with
// the per-input lines, the progress line, the report and the summary.
#pragma once
#include <vector>

#include "velkorin/command_line.hpp"
#include "velkorin/inputs.hpp"
#include "velkorin/outcome.hpp"
#include "velkorin/report_json.hpp"

namespace velkorin {

// One input converted in the calling process, every way it can end turned into
// an outcome (the process entry's handler).
using convert_fn = outcome (*)(const input&, const command_line&);

// Runs every input and returns the exit status: 0 when none failed, 10 when
// some did; 130, 143 or 129 after SIGINT, SIGTERM or SIGHUP (no conversion
// started after it; running ones end after SIGINT, are stopped after the others).
int run_batch(const std::vector<input>& inputs, const command_line& c, convert_fn convert, report_file& report);

// True when -n finds the input's output file there (a link counts, even to nothing).
bool output_exists(const input& in);

// The CPUs this process may run on.
unsigned available_cpus();

}  // namespace velkorin

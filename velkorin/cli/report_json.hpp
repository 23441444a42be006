// The --report lines: one JSON object per input, in completion order.
#pragma once
#include <string>
#include <string_view>

#include "velkorin/cli/report_file.hpp"
#include "velkorin/conversion/outcome.hpp"

namespace velkorin {

// Appends the text as a JSON string, quotes included. Bytes that are not UTF-8
// become U+FFFD.
void append_json_string(std::string& out, std::string_view text);

// Appends {"input": ..., "output": ..., "status": N, "message": "...", "labels_from": ...}
// and a line feed; output is null when nothing would be written (--check, a
// skipped input), labels_from when the labels were not settled, status for an
// input a stopped batch did not convert.
void append_report_line(std::string& out, std::string_view input, std::string_view output, bool wrote,
                        const outcome& o);

}  // namespace velkorin

// The --report lines: one JSON object per input, in completion order.
#pragma once
#include <string>
#include <string_view>

#include "velkorin/outcome.hpp"

namespace velkorin {

// Appends the text as a JSON string, quotes included. Bytes that are not UTF-8
// become U+FFFD.
void append_json_string(std::string& out, std::string_view text);

// Appends {"input": ..., "output": ..., "status": N, "message": "..."} and a line feed;
// output is null when nothing would be written (--check, a skipped input);
// status is null for an input a stopped batch did not convert.
void append_report_line(std::string& out, std::string_view input, std::string_view output, bool wrote,
                        const outcome& o);

// The --report file: created (or emptied) before any conversion starts, written
// as lines complete, flushed at the end.
struct report_file {
    int fd = -1;  // -1: no report asked for
    std::string pending;
};

// Raises usage_error when the file cannot be created or written.
report_file open_report(const std::string& path);
void add_line(report_file& r, std::string_view input, std::string_view output, bool wrote, const outcome& o);
void flush(report_file& r);

}  // namespace velkorin

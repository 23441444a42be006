// The --report file: made before any conversion starts, written as lines
// complete, and put in place whole at the end of the run.
#pragma once
#include <string>
#include <string_view>

#include "textio/new_files.hpp"
#include "velkorin/conversion/outcome.hpp"

namespace velkorin {

// A report of a regular file (or none yet) is written to a new file beside it,
// renamed over it at close_report; one that is not (a terminal, /dev/stdout) is
// written where it is.
class report_file {
public:
    report_file() = default;
    report_file(report_file&& other) noexcept;
    report_file& operator=(report_file&&) = delete;
    ~report_file();  // a report never put in place leaves the old one as it was

    int fd = -1;       // -1: no report asked for
    std::string path;  // as given
    textio::new_file fresh;
    int error = 0;     // the errno of the first refused write; nothing more is written
    std::string pending;
};

// Raises usage_error when the file cannot be made.
report_file open_report(const std::string& path);
void add_line(report_file& r, std::string_view input, std::string_view output, bool wrote, const outcome& o);
void flush(report_file& r);

// Writes out the last lines and puts the report in place: 0, or the errno of
// the first refused write, close or rename, and then an old report stays whole.
int close_report(report_file& r);

}  // namespace velkorin

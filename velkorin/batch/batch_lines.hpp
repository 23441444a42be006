// What a batch tells as its inputs complete: the lines of each failed input, the
// progress line on a terminal, the report lines, and the summary with the status.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "velkorin/cli/command_line.hpp"
#include "velkorin/cli/inputs.hpp"
#include "velkorin/cli/report_json.hpp"
#include "velkorin/conversion/outcome.hpp"
#include "velkorin/species/species_data.hpp"

namespace velkorin {

class batch_lines {
public:
    batch_lines(const std::vector<input>& inputs, const command_line& c, report_file& report);
    void completed(std::size_t index, const outcome& o);
    void skipped(std::size_t index);
    bool told(std::size_t index) const { return told_[index] != 0; }
    // Reports the inputs not told as not started, clears the progress line,
    // prints the summary and the LABELs that named no species of any input,
    // flushes the report; the exit status: `interrupted` (the status a signal
    // asks for) when not 0.
    int finish(int interrupted);

private:
    void progress(bool force);
    const std::vector<input>& inputs_;
    const command_line& c_;
    report_file& report_;
    std::vector<char> told_;
    std::size_t converted_ = 0, failed_ = 0, skipped_ = 0;
    std::vector<labelled_option> labelled_;
    std::vector<bool> labels_named_;  // by some input whose species were resolved
    bool labels_resolved_ = false;    // some input's were
    bool show_progress_ = false;
    bool progress_shown_ = false;
    long long last_progress_ns_ = 0;
};

// The lines on standard error that tell a failed input: its system line, its
// message and its where-line (those it has), each after the input's name.
std::string failure_lines(std::string_view name, const outcome& o);

// The line that tells where a converted input's labels came from (its notice).
std::string notice_line(std::string_view name, const outcome& o);

// The outcome of an input skipped (-n) because its output exists.
outcome skipped_outcome(const input& in);

// Texts of outcomes the parent makes itself.
std::string killed_text(int signal);
std::string lost_text();
outcome no_process_outcome(int error);
outcome worker_killed_outcome(int signal);

}  // namespace velkorin

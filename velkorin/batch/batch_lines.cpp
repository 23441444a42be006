// Per-input lines, progress line, report lines and summary of a batch.
#include "velkorin/batch/batch_lines.hpp"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "velkorin/cli/command_texts.hpp"
#include "velkorin/input/descriptor_io.hpp"

namespace velkorin {

namespace {

// Turns outcomes into counters, report lines and text on standard error. Each input passes through
// completed or skipped, which mark it in told_; finish comes last, since it reports whatever is
// still unmarked as not started. The progress line shares the terminal with the other messages, so
// progress_shown_ records whether one must be wiped before anything else is printed. The free
// functions build the texts and outcomes for cases where no conversion supplied them.
constexpr std::size_t progress_from = 21;         // inputs needed for a progress line
constexpr long long progress_every_ns = 100'000'000;  // at most ten redraws a second

// Monotonic, so that setting the system clock can neither stall the redraws nor bunch them.
long long now_ns() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::string number(std::size_t n) { return std::to_string(n); }

}  // namespace

std::string killed_text(int signal) { return filled(texts::killed_by_signal, {std::to_string(signal)}); }

std::string lost_text() { return std::string(texts::no_report); }

outcome no_process_outcome(int error) {
    outcome o;
    o.status = 10;
    o.message = filled(texts::no_process, {std::strerror(error)});
    return o;
}

// Empty texts are left out, so an outcome with none of the three gives an empty string.
std::string failure_lines(std::string_view name, const outcome& o) {
    std::string text;
    for (const std::string* line : {&o.system, &o.message, &o.where})
        if (!line->empty()) text.append(name).append(texts::line_separator).append(*line).append("\n");
    return text;
}

std::string notice_line(std::string_view name, const outcome& o) {
    return std::string(name).append(texts::line_separator).append(o.notice).append("\n");
}

outcome skipped_outcome(const input& in) {
    outcome o;
    o.skipped = true;
    o.message = filled(texts::skipped_exists, {in.output});
    return o;
}

// The status follows the shell's convention: signal 9 gives 137.
outcome worker_killed_outcome(int signal) {
    outcome o;
    o.status = 128 + signal;
    o.message = filled(texts::worker_killed_by_signal, {std::to_string(signal)});
    return o;
}

// Inputs, options and report are held by reference and must outlive this object.
batch_lines::batch_lines(const std::vector<input>& inputs, const command_line& c, report_file& report)
    : inputs_(inputs), c_(c), report_(report), told_(inputs.size(), 0), labelled_(labelled_options(c.stru.species)),
      labels_named_(labelled_.size(), false) {
    show_progress_ = !c.quiet && inputs.size() >= progress_from && ::isatty(2) == 1;
}

// Call once per index: a second call would count the input twice.
void batch_lines::completed(std::size_t index, const outcome& o) {
    const input& in = inputs_[index];
    told_[index] = 1;
    add_line(report_, given_name(in), in.output, o.status == 0 && !c_.check, o);
    // One character per labelled option. Another length, such as the empty text of a killed child,
    // says nothing about the labels and is ignored. Marks add up over inputs: "10" from one and
    // "01" from another leave both labels named.
    if (!labelled_.empty() && o.labels_named.size() == labelled_.size()) {
        labels_resolved_ = true;
        for (std::size_t k = 0; k < labelled_.size(); ++k)
            if (o.labels_named[k] == '1') labels_named_[k] = true;
    }
    if (o.status == 0) {
        ++converted_;
        if (o.notice.empty() || c_.quiet) {
            progress(false);
            return;
        }
    } else {
        ++failed_;
    }
    // The wipe goes out in the same write as the message, which so starts on a clean line.
    std::string text = progress_shown_ ? std::string(texts::clear_line) : std::string();
    progress_shown_ = false;
    if (o.status == 0) {
        write_text(2, text + notice_line(line_name(in), o));
    } else {
        write_text(2, text + failure_lines(line_name(in), o));
    }
    progress(true);
}

void batch_lines::skipped(std::size_t index) {
    const input& in = inputs_[index];
    told_[index] = 1;
    add_line(report_, given_name(in), in.output, false, skipped_outcome(in));
    // Counts as done in the progress line but not as a failure, so skips alone leave the exit
    // status 0.
    ++skipped_;
    progress(false);
}

void batch_lines::progress(bool force) {
    if (!show_progress_) return;
    const long long t = now_ns();
    // A redraw 60 ms after the last is dropped, one after 120 ms is made. Nothing is lost, as the
    // next draw uses the current counters.
    if (!force && progress_shown_ && t - last_progress_ns_ < progress_every_ns) return;
    last_progress_ns_ = t;
    const std::string_view format = c_.check ? texts::progress_checked : texts::progress_converted;
    std::string text(texts::clear_line);
    // With 5 converted, 1 failed and 2 skipped of 30, the numbers are 8, 30 and 1.
    text += filled(format, {number(converted_ + failed_ + skipped_), number(inputs_.size()), number(failed_)});
    write_text(2, text);
    progress_shown_ = true;
}

int batch_lines::finish(int interrupted) {
    std::size_t not_started = 0;
    outcome stopped;
    stopped.not_started = true;
    stopped.message = texts::not_started;
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        if (told_[i] != 0) continue;
        ++not_started;
        add_line(report_, given_name(inputs_[i]), inputs_[i].output, false, stopped);
    }
    if (progress_shown_) write_text(2, texts::clear_line);
    progress_shown_ = false;
    flush(report_);
    if (!c_.quiet && inputs_.size() > 1) {
        std::string text = filled(c_.check ? texts::summary_valid : texts::summary_converted,
                                {number(converted_), number(failed_)});
        if (skipped_ > 0) text += filled(texts::summary_skipped, {number(skipped_)});
        // After a signal the count is shown even when it is 0.
        if (interrupted != 0 || not_started > 0) text += filled(texts::summary_not_started, {number(not_started)});
        text += '\n';
        write_text(2, text);
    }
    // A signal's status takes precedence over the 10 for failures, and the label check is passed
    // over.
    if (interrupted != 0) return interrupted;
    // Only when every input ran: one not started might have had the species.
    bool unnamed = false;
    for (std::size_t k = 0; k < labelled_.size() && labels_resolved_ && not_started == 0; ++k) {
        if (labels_named_[k]) continue;
        const labelled_value& v = *labelled_[k].value;
        write_text(2, filled(texts::label_named_nothing, {labelled_[k].option, v.label, v.value}) + "\n");
        unnamed = true;
    }
    return failed_ > 0 || not_started > 0 || unnamed ? 10 : 0;
}

}  // namespace velkorin

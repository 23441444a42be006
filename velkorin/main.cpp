// Process entry: the floating-point mode, the command line, one conversion per
// input, and the one place where every way of ending a conversion is turned into
// output and an exit status.
#include <csignal>
#include <cstring>
#include <new>
#include <string>

#include "textio/connections.hpp"
#include "textio/diagnostics.hpp"
#include "textio/fields.hpp"
#include "textio/io_failure.hpp"
#include "textio/stops.hpp"
#include "velkorin/batch.hpp"
#include "velkorin/batch_lines.hpp"
#include "velkorin/command_line.hpp"
#include "velkorin/command_texts.hpp"
#include "velkorin/fpmode.hpp"
#include "velkorin/input_source.hpp"
#include "velkorin/inputs.hpp"
#include "velkorin/outcome.hpp"
#include "velkorin/report_json.hpp"
#include "velkorin/run.hpp"
#include "velkorin/stop_signals.hpp"
#include "velkorin/version.hpp"

namespace {

using velkorin::outcome;

// Converts one input. Told: refusals and diagnostics printed as a run of this
// input alone prints them (a refusal line on standard error when STRU goes to
// standard output); untold: nothing printed, all in the outcome (a batch child).
// Alone: the run's only conversion, which SIGINT stops too.
outcome settle(const velkorin::input& in, const velkorin::command_line& c, bool told, bool alone) {
    velkorin::catch_stop_signals(alone);
    velkorin::gzip_input gz;
    const velkorin::conversion how{in.output == "-", c.check, &c.stru, &gz, in.path};
    outcome o;
    const textio::source source = velkorin::source_for(in, gz);
    try {
        velkorin::convert(source, in.output, how);
        // The end-of-run close: the output's last records reach it, and a
        // refused write is a failure like any other.
        textio::close_all(true);
    } catch (const textio::refusal& r) {
        if (told && how.to_standard_output) velkorin::write_text(2, r.line + "\n");
        if (told && !how.to_standard_output) textio::write(textio::unit_stdout, {textio::char_natural(r.line)});
        o = velkorin::refused_outcome(r.status, r.line);
    } catch (const textio::silent_stop&) {
    } catch (const textio::io_failure& f) {
        o = told ? outcome{textio::fatal_io_diagnostic(f), {}, {}, false} : velkorin::failure_outcome(f, source.name);
    } catch (const std::bad_alloc&) {
        // Out of memory outside the reader's tables ends as theirs does: failure 41.
        const textio::io_failure f = textio::capture_io_failure(textio::out_of_memory, 0, "");
        o = told ? outcome{textio::fatal_io_diagnostic(f), {}, {}, false} : velkorin::failure_outcome(f, source.name);
    }
    // Every other end: only standard output can hold anything, and a line that
    // cannot be written there leaves the status as it is.
    textio::close_all(false);
    velkorin::release(gz);
    return o;
}

outcome batch_child(const velkorin::input& in, const velkorin::command_line& c) {
    return settle(in, c, false, false);
}

int usage_failure(const velkorin::usage_error& e) {
    using namespace velkorin::texts;
    velkorin::write_text(2, std::string(usage_prefix) + e.line + "\n" + std::string(usage_hint) + "\n");
    return 8;
}

// The report put in place at the very end; one that cannot be written is said,
// and a status that was 0 becomes 10.
int with_report_closed(velkorin::report_file& report, int status) {
    const int error = velkorin::close_report(report);
    if (error == 0) return status;
    using namespace velkorin::texts;
    velkorin::write_text(2, std::string(usage_prefix) +
                                velkorin::filled(report_unwritable, {report.path, std::strerror(error)}) + "\n");
    return status == 0 ? 10 : status;
}

int run(int argc, char** argv) {
    const velkorin::command_line c = velkorin::parse_command_line(argc, argv);
    if (c.what == velkorin::command_line::action::help) {
        velkorin::write_text(1, velkorin::texts::help);
        return 0;
    }
    if (c.what == velkorin::command_line::action::version) {
        velkorin::write_text(1, std::string(velkorin::texts::version_prefix) + std::string(velkorin::version) + "\n");
        return 0;
    }
    const std::vector<velkorin::input> inputs = velkorin::resolve_inputs(c);
    // A run of one conversion removes the report's new file too when stopped, also before it starts.
    if (c.have_report && inputs.size() == 1) velkorin::catch_stop_signals(true);
    velkorin::report_file report = c.have_report ? velkorin::open_report(c.report) : velkorin::report_file{};
    if (inputs.size() != 1) return with_report_closed(report, velkorin::run_batch(inputs, c, batch_child, report));
    const velkorin::input& in = inputs.front();
    outcome o;
    if (c.no_clobber && velkorin::output_exists(in)) {
        o.skipped = true;
        o.message = velkorin::filled(velkorin::texts::skipped_exists, {in.output});
        if (!c.quiet) velkorin::write_text(2, std::string(velkorin::given_name(in)) + ": " + o.message + "\n");
    } else {
        o = settle(in, c, true, true);
    }
    velkorin::add_line(report, velkorin::given_name(in), in.output, o.status == 0 && !o.skipped && !c.check, o);
    return with_report_closed(report, o.status);
}

}  // namespace

int main(int argc, char** argv) {
    // A write to a pipe whose reader has gone then fails with EPIPE (for STRU,
    // failure 38) instead of ending the process, so every end keeps its status.
    std::signal(SIGPIPE, SIG_IGN);
    velkorin::set_floating_point_mode();
    try {
        return run(argc, argv);
    } catch (const velkorin::usage_error& e) {
        return usage_failure(e);
    }
}

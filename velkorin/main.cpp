// Process entry: the floating-point mode, the command line, the run of its
// inputs, and the one place where a usage error and the report's close become
// output and an exit status (a conversion's own ends: conversion/settle.hpp).
#include <csignal>
#include <cstring>
#include <new>
#include <string>

#include "textio/io_failure.hpp"
#include "velkorin/batch/batch.hpp"
#include "velkorin/batch/single_run.hpp"
#include "velkorin/cli/command_line.hpp"
#include "velkorin/cli/command_texts.hpp"
#include "velkorin/cli/help.hpp"
#include "velkorin/cli/inputs.hpp"
#include "velkorin/cli/report_file.hpp"
#include "velkorin/conversion/fpmode.hpp"
#include "velkorin/conversion/stop_signals.hpp"
#include "velkorin/input/descriptor_io.hpp"
#include "velkorin/version.hpp"

using namespace velkorin;

namespace {

// The report put in place at the very end; one that cannot be written is said,
// and a status that was 0 becomes 10.
int with_report_closed(report_file& report, int status) {
    const int error = close_report(report);
    if (error == 0) return status;
    write_text(2, std::string(texts::usage_prefix) + filled(texts::report_unwritable, {report.path, std::strerror(error)}) + "\n");
    return status == 0 ? 10 : status;
}

int run(int argc, char** argv) {
    const command_line c = parse_command_line(argc, argv);
    if (c.what == command_line::action::help) {
        write_text(1, help_text());
        return 0;
    }
    if (c.what == command_line::action::version) {
        write_text(1, std::string(texts::version_prefix) + std::string(version) + "\n");
        return 0;
    }
    const std::vector<input> inputs = resolve_inputs(c);
    // A run of one conversion is stopped by SIGINT too, and removes its new
    // files (the report's as well) when stopped, also before the conversion
    // starts; a batch child sets its own.
    if (inputs.size() == 1) catch_stop_signals(true);
    report_file report = c.have_report ? open_report(c.report) : report_file{};
    const int status = inputs.size() == 1 ? run_single(inputs.front(), c, report) : run_batch(inputs, c, report);
    return with_report_closed(report, status);
}

}  // namespace

int main(int argc, char** argv) {
    // A write to a pipe whose reader has gone then fails with EPIPE (for STRU,
    // failure 38) instead of ending the process, so every end keeps its status.
    std::signal(SIGPIPE, SIG_IGN);
    set_floating_point_mode();
    try {
        return run(argc, argv);
    } catch (const usage_error& e) {
        write_text(2, std::string(texts::usage_prefix) + e.line + "\n" + std::string(texts::usage_hint) + "\n");
        return 8;
    } catch (const std::bad_alloc&) {
        // Outside a conversion and the command line's files: still failure 41, not an abort.
        write_text(2, std::string(texts::usage_prefix) + std::string(texts::out_of_memory) + "\n");
        return textio::out_of_memory;
    }
}

// Process entry: the floating-point mode, the run, and the one place where every
// way of ending a run is turned into output and an exit status.
#include <csignal>
#include <new>

#include "textio/connections.hpp"
#include "textio/diagnostics.hpp"
#include "textio/fields.hpp"
#include "textio/io_failure.hpp"
#include "textio/stops.hpp"
#include "velkorin/fpmode.hpp"
#include "velkorin/run.hpp"

int main() {  // arguments are ignored
    // A write to a pipe whose reader has gone then fails with EPIPE (for STRU,
    // failure 38) instead of ending the process, so every end keeps its status.
    std::signal(SIGPIPE, SIG_IGN);
    velkorin::set_floating_point_mode();
    int status = 0;
    try {
        velkorin::convert();
        // The end-of-run close: STRU's last records reach the file, and a refused
        // write is a failure like any other.
        textio::close_all(true);
        return 0;
    } catch (const textio::refusal& r) {
        textio::write(textio::unit_stdout, {textio::char_natural(r.line)});
        status = r.status;
    } catch (const textio::silent_stop&) {
    } catch (const textio::io_failure& f) {
        return textio::fatal_io_diagnostic(f);
    } catch (const std::bad_alloc&) {
        // Out of memory outside the reader's tables ends as theirs does: failure 41.
        return textio::fatal_io_diagnostic(textio::capture_io_failure(textio::out_of_memory, 0, ""));
    }
    // The end-of-run close after a refusal or a stop: only standard output holds
    // anything, and a line that cannot be written there leaves the status as it is.
    textio::close_all(false);
    return status;
}

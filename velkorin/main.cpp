// Process entry: the floating-point mode, the run, and the one place where every
// way of ending a run is turned into output and an exit status.
#include <new>

#include "textio/connections.hpp"
#include "textio/diagnostics.hpp"
#include "textio/fields.hpp"
#include "textio/io_failure.hpp"
#include "textio/stops.hpp"
#include "velkorin/fpmode.hpp"
#include "velkorin/run.hpp"

int main() {  // arguments are ignored
    velkorin::set_floating_point_mode();
    try {
        try {
            velkorin::convert();
        } catch (const textio::refusal& r) {
            textio::write(textio::unit_stdout, {textio::char_natural(r.line)});
            textio::close_all(true);
            return r.status;
        } catch (const textio::silent_stop&) {
            textio::close_all(true);
            return 0;
        }
        textio::close_all(true);
        return 0;
    } catch (const textio::io_failure& f) {
        return textio::fatal_io_diagnostic(f);
    } catch (const std::bad_alloc&) {
        textio::io_failure f;
        f.number = textio::out_of_memory;
        f.trace.count = 0;
        return textio::fatal_io_diagnostic(f);
    }
}

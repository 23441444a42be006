// A small program that ends through fstop, entered like velkorin's main (the
// silent stop closes every unit and exits 0; a failure is a fatal diagnostic).
// Its one argument says what it does before the stop:
//   stdout       fstop on standard output
//   log          init and job_completed at a fixed clock, then fstop on the log
//   unconnected  fstop on unit 3, which nothing has connected
#include <string_view>

#include "mod_comp/mod_comp.hpp"
#include "mod_comp_fixed_clock.hpp"
#include "textio/connections.hpp"
#include "textio/diagnostics.hpp"
#include "textio/io_failure.hpp"
#include "textio/stops.hpp"

namespace {

constexpr std::string_view message = "halt 1    ";  // ten characters, the last four blank

void drive(std::string_view mode) {
    if (mode == "stdout") mod_comp::fstop(6, message);
    if (mode == "log") {
        fixed_clock::set("UTC0", fixed_clock::march_7_2024_0905, 0);
        mod_comp::init();
        mod_comp::job_completed(12.3456);
        mod_comp::fstop(1, message);
    }
    if (mode == "unconnected") mod_comp::fstop(3, message);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        try {
            drive(argc > 1 ? argv[1] : "");
        } catch (const textio::silent_stop&) {
            textio::close_all(true);
            return 0;
        }
        textio::close_all(true);
        return 2;  // no fstop was reached: an unknown mode
    } catch (const textio::io_failure& f) {
        return textio::fatal_io_diagnostic(f);
    }
}

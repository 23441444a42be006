// The run log on unit 1: init's banner and start time, job_completed's closing
// banner with the total processor time.
#include <string_view>

#include "mod_comp/local_date_time.hpp"
#include "mod_comp/mod_comp.hpp"
#include "mod_comp/saved_values.hpp"
#include "textio/connections.hpp"
#include "textio/fields.hpp"
#include "textio/io_failure.hpp"

namespace mod_comp {

namespace {

using namespace textio;

constexpr std::string_view log_name = "OUTQELTA";
constexpr std::string_view program_banner = "******** PROGRAM QELTA ************";
constexpr std::string_view credit_line = "******* written by velkorin *******";
constexpr std::string_view running_time = "Running Time: ";
constexpr std::string_view ending_banner = "=============== Ending QELTA =================";
constexpr std::string_view total_cpu = "Total CPU time used (sec): ";

// The lengths are part of the log's layout: an edit that changes the size of one of these texts
// stops the build here.
static_assert(program_banner.size() == 35 && credit_line.size() == 35);
static_assert(ending_banner.size() == 46 && total_cpu.size() == 27);

}  // namespace

void init() {
    // A log already connected stays connected; the new records follow the old.
    if (!is_connected(unit_log)) connect_output(unit_log, log_name);
    write(unit_log, {skip_columns(3), char_natural(program_banner)});
    write(unit_log, {skip_columns(3), char_natural(credit_line)});
    // Has to run before the next write, which takes its numbers from the VALUES this call fills.
    take_local_date_time();
    // The order is month, day, year, hour, minute, hence the indices 1, 2, 0, 4, 5; VALUES[3], the
    // difference from universal time, is passed over. 9:07 on 5 March 2024 supplies 3, 5, 2024, 9
    // and 7.
    write(unit_log, {skip_columns(5), char_natural(running_time), int_width(2, VALUES[1]), char_natural("/"),
                     int_width(2, VALUES[2]), char_natural("/"), int_width(4, VALUES[0]), skip_columns(2),
                     int_width(2, VALUES[4]), char_natural(":"), int_width(2, VALUES[5])});
}

void job_completed(const double& total) {
    // The leading record_end() closes an empty record first, which sets the banner off from the
    // records before it.
    write(unit_log, {record_end(), skip_columns(3), char_natural(ending_banner)});
    write(unit_log, {record_end(), skip_columns(3), char_natural(total_cpu), fixed_width(12, 3, total)});
}

}  // namespace mod_comp

// Run bookkeeping: run log, processor-time stopwatch, closing banner, framed
// stop message. The conversion run calls none of these; nothing here runs at
// program start-up (every variable is constant-initialised, no clock is read
// and no file is opened before a routine is called).
//
// Units are the connections of textio/connections.hpp:
// - 1 is the run log "OUTQELTA", connected by init under the same open rules as
//   STRU (created 0666 less the umask, an existing file cut at the first record,
//   a read-only file refused with failure 47 at the first write).
// - 6 is standard output, always connected: fstop(6, ...) is the common use.
// - Any other number denotes whatever the caller has connected under it (11 is
//   STRU once the run has connected it). A unit that is not connected is not
//   opened implicitly: writing to it raises failure 38 (error during write) with
//   the system error EBADF, so job_completed before init, or fstop on a unit
//   nobody connected, ends the run with a fatal diagnostic and a non-zero exit
//   status instead of losing the records or creating a stray file.
//
// A second init while unit 1 is connected keeps that connection: its three
// records (with the new date and time) follow what the log already holds, and
// nothing written earlier in the run is cut away.
#pragma once
#include <cstdint>
#include <string_view>

namespace mod_comp {

// The unit of the run log "OUTQELTA".
inline constexpr int unit_log = 1;

// Timing variables for callers; no routine of this module reads or writes them.
extern double time_start;
extern double time_end;
extern double consumetime;

// Connects unit 1 to "OUTQELTA" and writes the banner and the local date and
// time of the start ("Running Time: m/d/yyyy  h:m", no leading zeros).
void init();

// Processor time (user plus system, this process only) consumed since the first
// call, in seconds; the first call returns exactly 0 and starts the stopwatch.
// A failed query counts as 0 seconds.
double job_time();

// Writes the closing banner and the total (seconds) to unit 1.
void job_completed(const double& total);

// Writes the message (every character, trailing blanks included) between two
// lines of hyphens to the unit, then makes the silent stop: it throws
// textio::silent_stop. A program that calls fstop must catch textio::silent_stop
// at its entry, call textio::close_all(true) there (flushing the unit) and exit
// with status 0, as velkorin's main does.
[[noreturn]] void fstop(const std::int32_t& unit, const std::string_view& message);

}  // namespace mod_comp

// Saved values of single routines of mod_comp: they keep their values between
// calls and exist once per process. Internal to the module (and its tests).
#pragma once
#include <cstdint>

namespace mod_comp {

// job_time: the stopwatch has not started while FIRST is true (-1, all bits set);
// TIME0 is the processor time, in seconds, taken at the first call.
extern std::int32_t FIRST;
extern double TIME0;

// init: local date and time of the last call. VALUES holds year, month, day,
// difference from universal time in minutes, hour, minute, second, millisecond;
// DATE is "CCYYMMDD", TIME "hhmmss.sss", ZONE "+hhmm" (texts without a
// terminating zero). Each VALUES entry is -2147483647 and each text blank when
// the clock could not be read.
extern std::int32_t VALUES[8];
extern char DATE[8];
extern char TIME[10];
extern char ZONE[5];

}  // namespace mod_comp

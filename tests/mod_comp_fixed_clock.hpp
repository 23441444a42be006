// A fixed real-time clock for the tests of mod_comp, put in place of the real
// one through mod_comp's clock pointer.
#pragma once
#include <stdlib.h>
#include <time.h>

#include "mod_comp/time_sources.hpp"

namespace fixed_clock {

inline struct timespec moment {};
inline bool fails = false;

inline int read(clockid_t, struct timespec* now) {
    if (fails) return -1;
    *now = moment;
    return 0;
}

// From now on init sees the given instant (seconds since 1970 in universal
// time, plus nanoseconds) under the TZ rule; a null rule makes the clock fail.
inline void set(const char* tz, time_t seconds, long nanoseconds) {
    fails = tz == nullptr;
    moment = {seconds, nanoseconds};
    if (tz != nullptr) ::setenv("TZ", tz, 1);
    mod_comp::time_sources::clock_time = &read;
}

// 7 March 2024 09:05:00 universal time.
inline constexpr time_t march_7_2024_0905 = 1709802300;

}  // namespace fixed_clock

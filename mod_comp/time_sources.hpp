// The two clocks mod_comp reads, reached through pointers so that tests can put
// a fixed clock in their place. Internal to the module (and its tests); the
// routines of mod_comp.hpp take no clock argument.
#pragma once
#include <sys/resource.h>
#include <time.h>

namespace mod_comp::time_sources {

using resource_usage_query = int (*)(int who, struct rusage* usage);
using clock_query = int (*)(clockid_t clock, struct timespec* now);

// Resource-usage query, getrusage by default.
extern resource_usage_query resource_usage;

// Clock query, clock_gettime by default; init asks it for CLOCK_REALTIME and
// turns the answer into local time under the TZ setting of the moment.
extern clock_query clock_time;

}  // namespace mod_comp::time_sources

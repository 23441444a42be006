// The default clocks: processor time of the process and the local calendar time.
#include "mod_comp/time_sources.hpp"

namespace mod_comp::time_sources {

// Constant initialisation: no code runs at start-up.
constinit resource_usage_query resource_usage = &::getrusage;
constinit clock_query clock_time = &::clock_gettime;

}  // namespace mod_comp::time_sources

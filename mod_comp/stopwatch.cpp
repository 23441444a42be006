// job_time: processor time of this process since the first call.
#include <sys/resource.h>

#include "mod_comp/mod_comp.hpp"
#include "mod_comp/saved_values.hpp"
#include "mod_comp/time_sources.hpp"

namespace mod_comp {

constinit std::int32_t FIRST = -1;
constinit double TIME0 = 0.0;

namespace {

// User plus system time of this process (not its children), in seconds; 0 when
// the query fails. Seconds and microseconds are summed apart, then combined.
double processor_seconds() {
    struct rusage usage {};
    if (time_sources::resource_usage(RUSAGE_SELF, &usage) != 0) return 0.0;
    const double seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
    const double microseconds = static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    return seconds + microseconds / 1000000.0;
}

}  // namespace

double job_time() {
    const double t = processor_seconds();
    if (FIRST != 0) {
        TIME0 = t;
        FIRST = 0;
        return 0.0;
    }
    return t - TIME0;
}

}  // namespace mod_comp

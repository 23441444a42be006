// The local date and time that init records, as fixed-width digits.
#include "mod_comp/local_date_time.hpp"

#include <time.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "mod_comp/saved_values.hpp"
#include "mod_comp/time_sources.hpp"

namespace mod_comp {

constinit std::int32_t VALUES[8] = {};
constinit char DATE[8] = {};
constinit char TIME[10] = {};
constinit char ZONE[5] = {};

namespace {

// What an entry of VALUES holds when the clock gives no answer.
constexpr std::int32_t unavailable = -std::numeric_limits<std::int32_t>::max();

// Writes v as n decimal digits with leading zeros; n asterisks when v is
// negative or needs more digits.
void put_digits(char* out, int n, long long v) {
    long long limit = 1;
    for (int k = 0; k < n; ++k) limit *= 10;
    if (v < 0 || v >= limit) {
        std::memset(out, '*', static_cast<std::size_t>(n));
        return;
    }
    for (int k = n - 1; k >= 0; --k) {
        out[k] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
}

void mark_unavailable() {
    for (auto& v : VALUES) v = unavailable;
    std::memset(DATE, ' ', sizeof DATE);
    std::memset(TIME, ' ', sizeof TIME);
    std::memset(ZONE, ' ', sizeof ZONE);
}

}  // namespace

void take_local_date_time() {
    struct timespec now {};
    struct tm local {};
    if (time_sources::clock_time(CLOCK_REALTIME, &now) != 0) return mark_unavailable();
    ::tzset();  // localtime_r need not look at TZ again by itself
    if (::localtime_r(&now.tv_sec, &local) == nullptr) return mark_unavailable();
    const long long year = static_cast<long long>(local.tm_year) + 1900;
    if (year > std::numeric_limits<std::int32_t>::max()) return mark_unavailable();
    const long offset_minutes = local.tm_gmtoff / 60;
    const long offset_magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
    const int milliseconds = static_cast<int>(now.tv_nsec / 1000000);

    VALUES[0] = static_cast<std::int32_t>(year);
    VALUES[1] = local.tm_mon + 1;
    VALUES[2] = local.tm_mday;
    VALUES[3] = static_cast<std::int32_t>(offset_minutes);
    VALUES[4] = local.tm_hour;
    VALUES[5] = local.tm_min;
    VALUES[6] = local.tm_sec;
    VALUES[7] = milliseconds;

    // A year outside 0..9999 does not fit "CCYY" and is written as asterisks.
    put_digits(DATE, 4, year);
    put_digits(DATE + 4, 2, local.tm_mon + 1);
    put_digits(DATE + 6, 2, local.tm_mday);
    put_digits(TIME, 2, local.tm_hour);
    put_digits(TIME + 2, 2, local.tm_min);
    put_digits(TIME + 4, 2, local.tm_sec);
    TIME[6] = '.';
    put_digits(TIME + 7, 3, milliseconds);
    ZONE[0] = offset_minutes < 0 ? '-' : '+';
    put_digits(ZONE + 1, 2, offset_magnitude / 60);
    put_digits(ZONE + 3, 2, offset_magnitude % 60);
}

}  // namespace mod_comp

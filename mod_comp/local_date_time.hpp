// The local date and time that init records.
#pragma once

namespace mod_comp {

// Reads the real-time clock and fills VALUES, DATE, TIME and ZONE with the local
// date and time under the TZ setting of the moment. When the clock or the
// conversion fails, every VALUES entry is -2147483647 and every text blank.
void take_local_date_time();

}  // namespace mod_comp

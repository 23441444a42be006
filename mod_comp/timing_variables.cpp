// The saved values of the stopwatch and the run log, initialised as constants.
#include "mod_comp/mod_comp.hpp"

namespace mod_comp {

constinit double time_start = 0.0;
constinit double time_end = 0.0;
constinit double consumetime = 0.0;

}  // namespace mod_comp

// The converter's own refusals, after the reader's: exit status and line of each
// (see textio/stops.hpp).
#pragma once
#include "textio/stops.hpp"

namespace velkorin::refusals {

inline constexpr textio::refusal_text field_overflow{5, "   ERROR: a value does not fit its field in STRU. Stop!!!"};

}  // namespace velkorin::refusals

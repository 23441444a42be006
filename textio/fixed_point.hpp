// Fixed-point text of a double in w columns with d decimals: the exact binary
// value rounded half-even, right-justified, asterisks when it does not fit. The
// program's common form, 25 columns with 16 decimals, is decided here, once,
// and taken inline on common values; everything else is in fixed_point.cpp.
#pragma once
#include <cmath>

#include "textio/fixed_digits.hpp"

namespace textio {

namespace fixed_point_detail {
char* put(char* out, double v, int w, int d);
bool fits(double v, int w, int d);
}  // namespace fixed_point_detail

// The form of fixed_default: 25 columns, 16 decimals.
constexpr bool is_default_form(int w, int d) { return w == 25 && d == 16; }

// Writes the w characters of fixed_width(w, d) of v at out; returns out + w.
[[gnu::always_inline]] inline char* put_fixed(char* out, double v, int w, int d) {
    // bench_fields: fixed_width/25/16 1.1x faster inline than through the call
    if (is_default_form(w, d) && fixed_digits::put_eight_columns_of<16>(out, v)) return out + 25;
    return fixed_point_detail::put(out, v, w, d);
}

// True when fixed_width(w, d) of v is written without asterisks.
[[gnu::always_inline]] inline bool fits_fixed(double v, int w, int d) {
    // Below 10^6 a value always fits the default form, rounding included.
    if (is_default_form(w, d) && std::fabs(v) < 1e6) return true;
    return fixed_point_detail::fits(v, w, d);
}

}  // namespace textio

// Fixed-point text of a double in w columns with d decimals (fixed_point.cpp).
#pragma once

namespace textio {

// Writes the w characters of fixed_width(w, d) of v at out; returns out + w.
// Digits come from the exact binary value rounded half-even; a value that does
// not fit gives w asterisks.
char* put_fixed(char* out, double v, int w, int d);

// True when fixed_width(w, d) of v is written without asterisks.
bool fits_fixed(double v, int w, int d);

}  // namespace textio

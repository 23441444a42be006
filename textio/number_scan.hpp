// Number syntax of free-format input and its conversion to reals and integers.
#pragma once
#include <cstdint>

namespace textio {

// The parts of one number found by scan_number. Pointers are into the scanned text.
struct number_text {
    enum class form : std::uint8_t { decimal, hexadecimal, infinity, nan };
    form f = form::decimal;
    bool negative = false;
    bool plus = false;              // written with a leading +
    bool point_or_exponent = false;  // decimal point, exponent letter or sign-started exponent
    const char* first = nullptr;      // the sign, or the first character after it
    const char* last = nullptr;       // one past the number
    const char* mant_first = nullptr;  // digits and point (hexadecimal: after 0x)
    const char* mant_last = nullptr;
    const char* exp_first = nullptr;  // sign and digits of the exponent; empty when absent
    const char* exp_last = nullptr;
    bool exp_e = false;  // exponent written with e or E (std::from_chars takes it as is)
};

// Scans the longest number starting at p: optional sign; digits with at most one
// point; an exponent E, D or Q (either case) with optional sign and digits, or a
// sign directly after the digits; a bare exponent letter adds nothing; INF,
// INFINITY, NAN and NAN(...); 0x hexadecimal digits with a P exponent. Returns
// false when what is there is not a number or is incomplete where it stops.
bool scan_number(const char* p, const char* end, number_text& n);

// Correctly rounded real. False when the magnitude is beyond the largest finite
// double; a magnitude below the smallest subnormal gives a zero of the sign.
bool convert_real(const number_text& n, double& v);

// w / 10^f rounded to nearest, ties to even (the value of the digits of w with
// f of them after the point), for 0 < w < 2^64 and 0 <= f <= 19.
double decimal_quotient(std::uint64_t w, int f);

// An optional sign and decimal digits (at least one, any number of leading
// zeros) taken exactly. False for any other text or a value outside 32 bits.
bool parse_int32(const char* p, const char* end, std::int32_t& v);

// Truncation toward zero; NaN and values outside the 32-bit range give -2147483648.
std::int32_t truncate_to_int32(double v);

}  // namespace textio

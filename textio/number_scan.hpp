// Number syntax of free-format input and its conversion to reals and integers.
#pragma once
#include <array>
#include <bit>
#include <cstdint>

#include "textio/numeric.hpp"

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

namespace decimal_detail {

// 2^k / 10^f rounded up to 128 bits, k chosen so the value is at least 2^127
// (k = 127 for f = 0, else 127 + the bit width of 10^f): a long division, one
// bit at a time.
struct reciprocal {
    std::uint64_t hi, lo;
    int k;
};

inline constexpr std::array<reciprocal, 20> reciprocals = [] {
    std::array<reciprocal, 20> r{};
    std::uint64_t p = 1;
    for (int f = 0; f < 20; ++f, p *= 10) {
        const int k = f == 0 ? 127 : 127 + std::bit_width(p);
        u128 rem = 1;  // below 2p < 2^65
        std::uint64_t hi = 0, lo = 0;  // the quotient bits of 2^k / p
        for (int bit = k; bit >= 0; --bit) {
            const bool one = rem >= p;
            if (one) rem -= p;
            if (bit <= 127) {
                if (bit >= 64) hi |= std::uint64_t{one} << (bit - 64);
                else lo |= std::uint64_t{one} << bit;
            }
            if (bit > 0) rem = rem * 2;
        }
        if (rem != 0 && ++lo == 0) ++hi;  // rounded up
        r[static_cast<std::size_t>(f)] = {hi, lo, k};
    }
    return r;
}();

// The double of the 53 bits under the top bit (191 or 190) of a product P
// = wn * R(f) held as its bits 128..191 in p2, rounded by the bit below them,
// with 2^(k + z) the scale of P (k of the reciprocal, z of the normalization).
// The caller knows the bits further down are not all zero.
inline double rounded_quotient(std::uint64_t p2, int top, int k, int z) {
    std::uint64_t m = p2 >> (top - 52 - 128);  // 53 bits
    m += (p2 >> (top - 53 - 128)) & 1;
    int e = top - 52 - k - z;
    if (m >> 53 != 0) {
        m >>= 1;
        ++e;
    }
    return std::bit_cast<double>((static_cast<std::uint64_t>(e + 1075) << 52) | (m & ((std::uint64_t{1} << 52) - 1)));
}

double full_decimal_quotient(std::uint64_t w, int f);

}  // namespace decimal_detail

// w / 10^f rounded to nearest, ties to even (the value of the digits of w with
// f of them after the point), for 0 < w < 2^64 and 0 <= f <= 19.
//
// With w normalized to wn = w 2^z in [2^63, 2^64), the 192-bit product
// P = wn * R(f) lies at or above V = wn 2^k / 10^f by less than 2^64. Its top
// bit t is 191 or 190; the mantissa is bits t-52..t, the rounding bit t-53.
// Rounding P gives the rounding of V unless a rounding boundary (a multiple of
// 2^(t-53)) lies in [V, P], which needs bits 64..t-54 of P all zero: only then
// (exact values and midpoints among them) the exact way decides. The high
// half wn * R.hi alone gives bits 128..191 up to a carry of one from below;
// while the bits under the rounding bit are neither all zero nor all one, that
// carry changes neither the result nor the test, and the low half is not needed.
// callgrind, 10^5 Cartesian atoms: 175.2M instructions against 180.7M with the exact way alone.
inline double decimal_quotient(std::uint64_t w, int f) {
    using namespace decimal_detail;
    const reciprocal& r = reciprocals[static_cast<std::size_t>(f)];
    const int z = std::countl_zero(w);
    const u128 high = static_cast<u128>(w << z) * r.hi;
    const auto p2 = static_cast<std::uint64_t>(high >> 64);
    const int top = (p2 >> 63) != 0 ? 191 : 190;
    const std::uint64_t below = (std::uint64_t{1} << (top - 53 - 128)) - 1;  // the bits of p2 under the rounding bit
    if ((p2 & below) == 0 || (p2 & below) == below) [[unlikely]] return full_decimal_quotient(w, f);
    return rounded_quotient(p2, top, r.k, z);
}

// An optional sign and decimal digits (at least one, any number of leading
// zeros) taken exactly. False for any other text or a value outside 32 bits.
bool parse_int32(const char* p, const char* end, std::int32_t& v);

// Truncation toward zero; NaN and values outside the 32-bit range give -2147483648.
std::int32_t truncate_to_int32(double v);

}  // namespace textio

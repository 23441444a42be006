// Fixed-point text of a double: the exact binary value rounded half-even to d
// decimals, right-justified in w columns, asterisks when it does not fit.
//
// Zero and sign are decided by floating-point comparison, so under the run's
// denormals-are-zero mode a subnormal is an (unsigned) zero.
//
// Three ways to the same digits:
// - common values (normal, 2^-11 <= |v| < 2^52) with d <= 19: the double is
//   m * 2^-s, its integer part m >> s, and its decimals the fraction bits
//   times 10^d shifted right by s, rounded on a 128-bit product;
// - other values with d <= 19 and at most 22 integer columns: the same on
//   128 bits;
// - anything else: an exact decimal expansion on a small big integer.
// The program's two forms (25/16 and 12/3) have eight columns for sign and
// integer digits; their text is assembled from 4-digit table entries.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "textio/fixed_point.hpp"
#include "textio/fixed_digits.hpp"
#include "textio/numeric.hpp"

namespace textio {

namespace {

using namespace fixed_digits;

// Powers of ten up to 10^22 are exact doubles.
constexpr std::array<double, 23> pow10_double = [] {
    std::array<double, 23> p{};
    p[0] = 1.0;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10.0;
    return p;
}();

constexpr std::array<u128, 23> pow10_u128 = [] {
    std::array<u128, 23> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}();

constexpr int fast_max_decimals = 19;
constexpr int fast_max_integer_digits = 22;

// Writes exactly n decimal digits of v (with leading zeros) ending just before end.
void put_digits(char* end, std::uint64_t v, int n) {
    for (; n > 0; --n, v /= 10) *--end = static_cast<char>('0' + v % 10);
}

// Digits of v > 0 (below 10^22).
int digit_count(u128 v) {
    int n = 1;
    while (n < 23 && v >= pow10_u128[n]) ++n;
    return n;
}

char* fill(char* out, char c, int n) {
    if (n > 0) std::memset(out, c, static_cast<std::size_t>(n));
    return out + (n > 0 ? n : 0);
}

char* put_right(char* out, const char* text, int len, int w) {
    if (len > w) return fill(out, '*', w);
    out = fill(out, ' ', w - len);
    std::memcpy(out, text, static_cast<std::size_t>(len));
    return out + len;
}

using binary_value = binary_parts;  // a finite non-zero magnitude as m * 2^e

// Integer columns available for the rounded value: w less sign, full stop and
// decimals. Negative: nothing fits. Zero: only a zero integer part fits, and
// its 0 is dropped.
int integer_columns(bool negative, int w, int d) { return w - d - 1 - (negative ? 1 : 0); }

// ---- fast path ------------------------------------------------------------

struct fast_rounded {
    u128 ip;           // integer part of the rounded value
    std::uint64_t fp;  // its d decimals as an integer
};

// Rounds m * 2^e half-even to d <= 19 decimals. The caller guarantees
// m * 2^e < 10^22, so the integer part fits comfortably.
fast_rounded round_fast(binary_value b, int d) {
    if (b.e >= 0) return {static_cast<u128>(b.m) << b.e, 0};
    int s = -b.e;
    if (s < 64) {
        small_rounded r = round_normal(b.m, static_cast<unsigned>(s), d);
        return {r.ip, r.fp};
    }
    // m * 10^d < 2^53 * 10^19 < 2^117: beyond a shift of 117 the value is
    // below half a unit of the last place and rounds to zero.
    if (s > 117) return {0, 0};
    const std::uint64_t scale = pow10_u64[d];
    u128 p = static_cast<u128>(b.m) * scale;
    auto q = static_cast<std::uint64_t>(p >> s);
    u128 r = p & ((u128{1} << s) - 1), half = u128{1} << (s - 1);
    if (r > half || (r == half && (q & 1) != 0)) ++q;
    if (q == scale) return {1, 0};
    return {0, q};
}

// Any other width with d <= 19 and at most 22 integer digits.
void put_fast(char* out, bool negative, const fast_rounded& r, int w, int d, int cap) {
    int k = r.ip != 0 ? digit_count(r.ip) : (cap >= 1 ? 1 : 0);
    int len = (negative ? 1 : 0) + k + 1 + d;
    char* p = fill(out, ' ', w - len);
    if (negative) *p++ = '-';
    if (r.ip >> 64 != 0) {
        put_digits(p + k - 19, static_cast<std::uint64_t>(r.ip / pow10_u64[19]), k - 19);
        put_digits(p + k, static_cast<std::uint64_t>(r.ip % pow10_u64[19]), 19);
    } else {
        put_digits(p + k, static_cast<std::uint64_t>(r.ip), k);
    }
    p += k;
    *p++ = '.';
    put_digits(p + d, r.fp, d);
}

// ---- exact path -----------------------------------------------------------

// Non-negative integer in base 10^9 limbs, least significant first. Large
// enough for 2^53 * 5^1074 (767 digits) and 2^1024 (309 digits).
struct big_decimal {
    std::array<std::uint32_t, 90> limb{};
    int used = 1;

    explicit big_decimal(std::uint64_t v) {
        limb[0] = static_cast<std::uint32_t>(v % 1000000000u);
        v /= 1000000000u;
        while (v != 0) {
            limb[used++] = static_cast<std::uint32_t>(v % 1000000000u);
            v /= 1000000000u;
        }
    }
    void multiply(std::uint32_t k) {
        std::uint64_t carry = 0;
        for (int i = 0; i < used; ++i) {
            std::uint64_t t = std::uint64_t{limb[i]} * k + carry;
            limb[i] = static_cast<std::uint32_t>(t % 1000000000u);
            carry = t / 1000000000u;
        }
        while (carry != 0) {
            limb[used++] = static_cast<std::uint32_t>(carry % 1000000000u);
            carry /= 1000000000u;
        }
    }
    // Decimal digits, most significant first, without leading zeros; returns the count.
    int digits(char* out) const {
        char top[10];
        int n = 0;
        for (std::uint32_t t = limb[used - 1]; t != 0; t /= 10) top[n++] = static_cast<char>('0' + t % 10);
        int len = 0;
        while (n > 0) out[len++] = top[--n];
        for (int i = used - 2; i >= 0; --i) {
            put_digits(out + len + 9, limb[i], 9);
            len += 9;
        }
        return len;
    }
};

// The exact value rounded to d decimals, as digits: integer digits (none for
// a zero integer part) followed by the decimals held, the rest being zeros.
struct exact_rounded {
    char buf[1400];
    int start = 1;  // one spare place for a carry out of the top digit
    int int_digits = 0;
    int frac_digits = 0;  // decimals present in buf, at most d
    const char* integer() const { return buf + start; }
    const char* decimals() const { return buf + start + int_digits; }
};

void round_exact(binary_value b, int d, exact_rounded& x) {
    char* digs = x.buf + 1;
    if (b.m == 0) return;
    while (b.e < 0 && (b.m & 1) == 0) {
        b.m >>= 1;
        ++b.e;
    }
    big_decimal n(b.m);
    if (b.e >= 0) {
        for (int e = b.e; e > 0; e -= 29) n.multiply(std::uint32_t{1} << (e < 29 ? e : 29));
        x.int_digits = n.digits(digs);
        return;
    }
    // m * 2^-q = m * 5^q / 10^q.
    int q = -b.e;
    for (int e = q; e > 0; e -= 13) {
        std::uint32_t p = 1;
        for (int i = 0; i < (e < 13 ? e : 13); ++i) p *= 5;
        n.multiply(p);
    }
    char tmp[800];
    int len = n.digits(tmp);
    if (len > q) {
        x.int_digits = len - q;
        std::memcpy(digs, tmp, static_cast<std::size_t>(len));
    } else {
        std::memset(digs, '0', static_cast<std::size_t>(q - len));
        std::memcpy(digs + (q - len), tmp, static_cast<std::size_t>(len));
    }
    x.frac_digits = q;
    if (d >= q) return;

    int cut = x.int_digits + d;
    char next = digs[cut];
    bool rest = false;
    for (int i = cut + 1; i < x.int_digits + q && !rest; ++i) rest = digs[i] != '0';
    bool odd = cut > 0 && ((digs[cut - 1] - '0') & 1) != 0;
    x.frac_digits = d;
    if (next > '5' || (next == '5' && (rest || odd))) {
        int i = cut - 1;
        while (i >= 0 && digs[i] == '9') digs[i--] = '0';
        if (i >= 0) {
            ++digs[i];
        } else {  // carry out of the top digit: a new leading 1 of the integer part
            x.buf[0] = '1';
            x.start = 0;
            ++x.int_digits;
        }
    }
}

// Fit and text by the exact expansion; writes the w characters at out unless
// out is null. Returns whether the value fits.
[[gnu::noinline]] bool exact_fixed(char* out, bool negative, binary_value b, int w, int d, int cap) {
    exact_rounded x;
    round_exact(b, d, x);
    if (x.int_digits > cap) {
        if (out != nullptr) fill(out, '*', w);
        return false;
    }
    if (out == nullptr) return true;
    int k = x.int_digits != 0 ? x.int_digits : (cap >= 1 ? 1 : 0);
    int len = (negative ? 1 : 0) + k + 1 + d;
    char* p = fill(out, ' ', w - len);
    if (negative) *p++ = '-';
    if (x.int_digits != 0) {
        std::memcpy(p, x.integer(), static_cast<std::size_t>(k));
    } else if (k == 1) {
        *p = '0';
    }
    p += k;
    *p++ = '.';
    std::memcpy(p, x.decimals(), static_cast<std::size_t>(x.frac_digits));
    fill(p + x.frac_digits, '0', d - x.frac_digits);
    return true;
}

// ---- shared decision ------------------------------------------------------

enum class outcome { asterisks, nan, infinity, digits, exact };

struct decision {
    outcome kind = outcome::asterisks;
    bool negative = false;
    int cap = 0;  // the rounded integer part must stay below 10^cap
    binary_value b{0, 0};
    fast_rounded fast{};
};

// Everything up to the text, shared by put_fixed and fits_fixed so that both
// make the same decision. Requires w >= 1 and d >= 0.
[[gnu::always_inline]] inline decision decide(double v, int w, int d) {
    decision r;
    r.negative = v < 0.0;  // false for -0.0 and, under DAZ, for subnormals
    r.cap = integer_columns(r.negative, w, d);
    // The common case first: neither zero, NaN nor infinite.
    std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    unsigned shift = normal_shift(bits);
    if (is_normal_shift(shift) && d <= fast_max_decimals && r.cap >= 0) {
        small_rounded n = round_normal(bits, shift, d);
        r.fast = {n.ip, n.fp};
        r.kind = overflows(n.ip, r.cap) ? outcome::asterisks : outcome::digits;
        return r;
    }
    if (v != v) {
        r.kind = w >= 3 ? outcome::nan : outcome::asterisks;
        return r;
    }
    double magnitude = std::fabs(v);
    if (magnitude == std::numeric_limits<double>::infinity()) {
        r.kind = w >= (r.negative ? 4 : 3) ? outcome::infinity : outcome::asterisks;
        return r;
    }
    if (r.cap < 0) return r;
    // Too large before rounding: asterisks without any digits.
    if (r.cap <= fast_max_integer_digits && magnitude >= pow10_double[r.cap]) return r;
    if (v != 0.0) r.b = split_double(magnitude);
    if (d > fast_max_decimals || r.cap > fast_max_integer_digits) {
        r.kind = outcome::exact;
        return r;
    }
    r.fast = round_fast(r.b, d);
    if (r.fast.ip >= pow10_u128[r.cap]) return r;  // rounded up to the bound
    r.kind = outcome::digits;
    return r;
}

[[gnu::noinline]] char* put_fixed_general(char* out, double v, int w, int d) {
    if (w <= 0) return out;
    if (d < 0) d = 0;
    decision r = decide(v, w, d);
    switch (r.kind) {
        case outcome::asterisks: fill(out, '*', w); break;
        case outcome::nan: put_right(out, "NaN", 3, w); break;
        case outcome::infinity:
            if (r.negative) {
                w >= 9 ? put_right(out, "-Infinity", 9, w) : put_right(out, "-Inf", 4, w);
            } else {
                w >= 8 ? put_right(out, "Infinity", 8, w) : put_right(out, "Inf", 3, w);
            }
            break;
        case outcome::digits:
            if (w - d - 1 == 8 && d <= 16) {
                put_eight_columns(out, r.negative, static_cast<std::uint32_t>(r.fast.ip), r.fast.fp, d);
            } else {
                put_fast(out, r.negative, r.fast, w, d, r.cap);
            }
            break;
        case outcome::exact: exact_fixed(out, r.negative, r.b, w, d, r.cap); break;
    }
    return out + w;
}

}  // namespace

namespace fixed_point_detail {

char* put(char* out, double v, int w, int d) {
    // An eight-column form (25/16, 12/3) on a common value: straight to the digits.
    if (w - d - 1 == 8 && static_cast<unsigned>(d) <= 16) {
        std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
        unsigned shift = normal_shift(bits);
        if (is_normal_shift(shift)) {
            bool negative = v < 0.0;
            small_rounded n = round_normal(bits, shift, d);
            if (!overflows(n.ip, 8 - negative)) {
                put_eight_columns(out, negative, static_cast<std::uint32_t>(n.ip), n.fp, d);
                return out + w;
            }
        }
    }
    return put_fixed_general(out, v, w, d);
}

bool fits(double v, int w, int d) {
    if (w <= 0) return false;
    if (d < 0) d = 0;
    decision r = decide(v, w, d);
    if (r.kind == outcome::exact) return exact_fixed(nullptr, r.negative, r.b, w, d, r.cap);
    return r.kind != outcome::asterisks;
}

}  // namespace fixed_point_detail

}  // namespace textio

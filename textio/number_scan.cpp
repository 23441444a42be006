// Number syntax of free-format input (decimals, exponent letters, INF and NAN,
// hexadecimal forms) and its strict conversion to reals and 32-bit integers.
#include "textio/number_scan.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace textio {

namespace {

bool is_hex_digit(char c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
char lower(char c) { return static_cast<char>(c | 0x20); }  // for letters only

// Case-insensitive match of a lower-case word at p.
bool match_word(const char* p, const char* end, const char* word, std::size_t len) {
    if (static_cast<std::size_t>(end - p) < len) return false;
    for (std::size_t i = 0; i < len; ++i)
        if (lower(p[i]) != word[i]) return false;
    return true;
}

const char* skip_digits(const char* p, const char* end) {
    while (p < end && is_digit(*p)) ++p;
    return p;
}

// INF, INFINITY, NAN, NAN(letters, digits, underscores), any letter case.
bool scan_word(const char* p, const char* end, number_text& n) {
    if (match_word(p, end, "infinity", 8)) {
        n.f = number_text::form::infinity;
        n.last = p + 8;
        return true;
    }
    if (match_word(p, end, "inf", 3)) {
        n.f = number_text::form::infinity;
        n.last = p + 3;
        return true;
    }
    if (!match_word(p, end, "nan", 3)) return false;
    n.f = number_text::form::nan;
    p += 3;
    if (p < end && *p == '(') {
        ++p;
        while (p < end && (is_digit(*p) || *p == '_' || (lower(*p) >= 'a' && lower(*p) <= 'z'))) ++p;
        if (p == end || *p != ')') return false;  // the parenthesized text is unfinished
        ++p;
    }
    n.last = p;
    return true;
}

// After "0x": hexadecimal digits with at most one point, then P, an optional
// sign and decimal digits. The P exponent is required: 0x1.8 alone is not a number.
bool scan_hexadecimal(const char* p, const char* end, number_text& n) {
    n.f = number_text::form::hexadecimal;
    n.point_or_exponent = true;
    n.mant_first = p;
    bool any = false, point = false;
    for (; p < end; ++p) {
        if (is_hex_digit(*p)) {
            any = true;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any || p == end || lower(*p) != 'p') return false;
    const char* e = p + 1;
    n.exp_first = e;
    if (e < end && (*e == '+' || *e == '-')) ++e;
    const char* d = skip_digits(e, end);
    if (d == e) return false;
    n.exp_last = d;
    n.last = d;
    return true;
}

// Decimal exponent, saturated far beyond any double's range.
long long exponent_value(const char* p, const char* end) {
    bool neg = false;
    if (p < end && (*p == '+' || *p == '-')) neg = *p++ == '-';
    long long e = 0;
    for (; p < end; ++p)
        if (e < 1'000'000'000'000LL) e = e * 10 + (*p - '0');
    return neg ? -e : e;
}

// from_chars reports both overflow and underflow as out of range. Position of
// the leading significant digit (in digits, or bits for hexadecimal) plus the
// exponent tells them apart: beyond the range it is far above or far below zero.
bool out_of_range_is_overflow(const number_text& n) {
    bool hex = n.f == number_text::form::hexadecimal;
    long long scale = hex ? 4 : 1;
    long long lead = 0;  // scale * (digits before the point from the first nonzero digit)
    bool point = false, seen = false;
    long long zeros_after_point = 0;
    for (const char* p = n.mant_first; p < n.mant_last; ++p) {
        if (*p == '.') {
            point = true;
            continue;
        }
        if (!seen && *p == '0') {
            if (point) ++zeros_after_point;
            continue;
        }
        seen = true;
        if (point) break;
        lead += scale;
    }
    if (lead == 0) lead = -scale * zeros_after_point;
    return lead + exponent_value(n.exp_first, n.exp_last) > 0;
}

// Exact: for the candidate x = M 2^E the error w / 10^f - x, in units of the
// last place, is D / u with D = w 2^max(0,-E) - M 10^f 2^max(0,E) and
// u = 10^f 2^max(0,E) (all below 2^120); x moves a unit at a time until
// |D / u| < 1/2, or = 1/2 with M even. Below M = 2^52 the neighbour is half a
// unit away, its midpoint at -1/4. The double division starts within two units.
[[gnu::noinline]] double exact_decimal_quotient(std::uint64_t w, std::uint64_t p) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(static_cast<double>(w) / static_cast<double>(p));
    for (;;) {
        // x is positive and normal: 10^-19 <= w / 10^f < 2^64.
        const auto [m, e] = split_double(std::bit_cast<double>(bits));
        const int up = e > 0 ? e : 0, down = e < 0 ? -e : 0;
        const i128 unit = static_cast<i128>(p) << up;
        const i128 d = (static_cast<i128>(w) << down) - ((static_cast<i128>(m) * p) << up);
        const bool odd = (m & 1) != 0;
        if (2 * d > unit || (2 * d == unit && odd)) {
            ++bits;
        } else if (m == (std::uint64_t{1} << 52) ? 4 * d < -unit : (2 * d < -unit || (2 * d == -unit && odd))) {
            --bits;
        } else {
            return std::bit_cast<double>(bits);
        }
    }
}

}  // namespace

// Both halves of the reciprocal product; the exact way where they cannot decide.
double decimal_detail::full_decimal_quotient(std::uint64_t w, int f) {
    const reciprocal& r = reciprocals[static_cast<std::size_t>(f)];
    const int z = std::countl_zero(w);
    const std::uint64_t wn = w << z;
    const u128 high = static_cast<u128>(wn) * r.hi;
    const u128 mid = static_cast<u128>(static_cast<std::uint64_t>(high)) +
                     static_cast<std::uint64_t>((static_cast<u128>(wn) * r.lo) >> 64);
    const std::uint64_t p2 = static_cast<std::uint64_t>(high >> 64) + static_cast<std::uint64_t>(mid >> 64);
    const int top = (p2 >> 63) != 0 ? 191 : 190;
    const std::uint64_t below = (std::uint64_t{1} << (top - 53 - 128)) - 1;
    // Bits 64..t-54 of P: all of bits 64..127 and the bits of p2 below t-53.
    if ((p2 & below) == 0 && static_cast<std::uint64_t>(mid) == 0) {
        static constexpr std::uint64_t exact_powers[] = {
            1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000,
            100000000000, 1000000000000, 10000000000000, 100000000000000, 1000000000000000,
            10000000000000000, 100000000000000000, 1000000000000000000, 10000000000000000000u};
        return exact_decimal_quotient(w, exact_powers[f]);
    }
    return rounded_quotient(p2, top, r.k, z);
}

bool scan_number(const char* p, const char* end, number_text& n) {
    n = number_text{};
    n.first = p;
    if (p < end && (*p == '+' || *p == '-')) {
        n.negative = *p == '-';
        n.plus = *p == '+';
        ++p;
    }
    if (p == end) return false;
    char c = lower(*p);
    if (c == 'i' || c == 'n') return scan_word(p, end, n);
    if (*p == '0' && p + 1 < end && lower(p[1]) == 'x') return scan_hexadecimal(p + 2, end, n);

    n.mant_first = p;
    const char* q = skip_digits(p, end);
    bool any = q != p;
    if (q < end && *q == '.') {
        n.point_or_exponent = true;
        const char* r = skip_digits(q + 1, end);
        any = any || r != q + 1;
        q = r;
    }
    if (!any) return false;  // a sign or a point alone
    n.mant_last = q;
    n.exp_first = n.exp_last = q;
    if (q < end) {
        char l = lower(*q);
        if (l == 'e' || l == 'd' || l == 'q') {
            n.point_or_exponent = true;
            const char* e = q + 1;
            bool sign = e < end && (*e == '+' || *e == '-');
            const char* d = skip_digits(e + (sign ? 1 : 0), end);
            if (sign && d == e + 1) return false;  // exponent sign without digits
            if (d != e) {                          // else a bare letter: adds nothing
                n.exp_first = e;
                n.exp_last = d;
                n.exp_e = l == 'e';
            }
            q = d;
        } else if (*q == '+' || *q == '-') {  // 1.0+5 is 1.0e+5
            n.point_or_exponent = true;
            const char* d = skip_digits(q + 1, end);
            if (d == q + 1) return false;
            n.exp_first = q;
            n.exp_last = d;
            q = d;
        }
    }
    n.last = q;
    return true;
}

bool convert_real(const number_text& n, double& v) {
    using form = number_text::form;
    // The NaN is the default quiet NaN with the sign written; no payload is kept.
    if (n.f == form::nan) {
        v = std::copysign(std::numeric_limits<double>::quiet_NaN(), n.negative ? -1.0 : 1.0);
        return true;
    }
    if (n.f == form::infinity) {
        v = n.negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    std::from_chars_result r;
    double x = 0.0;
    if (n.f == form::hexadecimal) {
        // Binary digits convert exactly; from_chars rounds only digits beyond 53 bits.
        r = std::from_chars(n.mant_first, n.exp_last, x, std::chars_format::hex);
        if (n.negative) x = -x;
    } else if (n.exp_e || n.exp_first == n.exp_last) {
        // Taken as written: a leading minus is directly before the digits; a
        // leading plus is left out; a bare exponent letter is left out.
        const char* from = n.negative ? n.first : n.mant_first;
        r = std::from_chars(from, n.exp_first == n.exp_last ? n.mant_last : n.exp_last, x);
    } else {
        // D, Q and sign-started exponents are rewritten with an e.
        std::size_t mant = static_cast<std::size_t>(n.mant_last - n.mant_first);
        std::size_t exp = static_cast<std::size_t>(n.exp_last - n.exp_first);
        std::size_t need = 1 + mant + 1 + exp;
        char stack[256];
        std::string heap;
        char* buf = stack;
        if (need > sizeof stack) {  // numbers this long are rare; not a hot path
            heap.resize(need);
            buf = heap.data();
        }
        char* o = buf;
        if (n.negative) *o++ = '-';
        std::memcpy(o, n.mant_first, mant);
        o += mant;
        *o++ = 'e';
        std::memcpy(o, n.exp_first, exp);
        o += exp;
        r = std::from_chars(buf, o, x);
    }
    if (r.ec == std::errc::result_out_of_range) {
        if (out_of_range_is_overflow(n)) return false;
        x = n.negative ? -0.0 : 0.0;  // underflow keeps the written sign: -1e-400 is -0.0
    } else if (r.ec != std::errc()) {
        return false;  // not reached: the syntax was checked
    }
    v = x;
    return true;
}

bool parse_int32(const char* p, const char* end, std::int32_t& v) {
    bool neg = false;
    if (p < end && (*p == '+' || *p == '-')) neg = *p++ == '-';
    if (p == end) return false;
    std::uint64_t m = 0;
    for (; p < end; ++p) {
        if (!is_digit(*p)) return false;
        m = m * 10 + static_cast<std::uint64_t>(*p - '0');
        if (m > 2147483648ULL) return false;  // too large, whatever follows
    }
    if (m > (neg ? 2147483648ULL : 2147483647ULL)) return false;
    v = neg ? static_cast<std::int32_t>(-static_cast<std::int64_t>(m)) : static_cast<std::int32_t>(m);
    return true;
}

std::int32_t truncate_to_int32(double v) {
    double t = std::trunc(v);
    if (t >= -2147483648.0 && t <= 2147483647.0) return static_cast<std::int32_t>(t);
    return std::numeric_limits<std::int32_t>::min();
}

}  // namespace textio

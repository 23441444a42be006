// Digits of the program's two fixed-point forms (25 columns with 16 decimals,
// 12 with 3) on common values: eight columns for sign and integer digits, the
// text assembled from 4-digit table entries without branches on the value.
// Inline, for the write loop of fields.cpp and for fixed_point.cpp.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

#include "textio/numeric.hpp"

namespace textio::fixed_digits {


inline constexpr std::array<std::uint64_t, 20> pow10_u64 = [] {
    std::array<std::uint64_t, 20> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}();

// The four decimal digits of every number below 10^4 as byte values 0..9,
// the first digit in the lowest byte.
inline constexpr std::array<std::uint32_t, 10000> digit_quads = [] {
    std::array<std::uint32_t, 10000> t{};
    for (std::uint32_t n = 0; n < 10000; ++n)
        t[n] = (n / 1000) | ((n / 100 % 10) << 8) | ((n / 10 % 10) << 16) | ((n % 10) << 24);
    return t;
}();

// Eight decimal digits of x < 10^8 as byte values, the first in the lowest byte.
[[gnu::always_inline]] inline std::uint64_t digit_bytes8(std::uint32_t x) {
    return digit_quads[x / 10000] | (std::uint64_t{digit_quads[x % 10000]} << 32);
}

// Eight decimal digits of x < 10^8 as the eight 16-bit lanes, the first digit in
// the lowest lane: x split at 10^4, each half divided by 10^3, 10^2, 10 and 1 in
// its four lanes by multiply-high with scaled reciprocals, then each lane less
// ten times the one before it (the table's digits for every x, checked).
[[gnu::always_inline]] inline __m128i digit_lanes8(std::uint32_t x) {
    const __m128i v = _mm_cvtsi32_si128(static_cast<int>(x));
    const __m128i high = _mm_srli_epi64(_mm_mul_epu32(v, _mm_set1_epi32(static_cast<int>(0xd1b71759u))), 45);
    const __m128i low = _mm_sub_epi32(v, _mm_mul_epu32(high, _mm_set1_epi32(10000)));
    const __m128i pair = _mm_slli_epi64(_mm_unpacklo_epi16(high, low), 2);
    const __m128i spread = _mm_unpacklo_epi32(_mm_unpacklo_epi16(pair, pair), _mm_unpacklo_epi16(pair, pair));
    const __m128i reciprocals = _mm_set_epi16(-32768, 13108, 5243, 8389, -32768, 13108, 5243, 8389);
    const __m128i shifts = _mm_set_epi16(-32768, 8192, 2048, 128, -32768, 8192, 2048, 128);
    const __m128i prefixes = _mm_mulhi_epu16(_mm_mulhi_epu16(spread, reciprocals), shifts);
    return _mm_sub_epi16(prefixes, _mm_slli_epi64(_mm_mullo_epi16(prefixes, _mm_set1_epi16(10)), 16));
}

inline constexpr std::uint64_t ascii_zeros = 0x3030303030303030ull;

struct small_rounded {
    std::uint64_t ip;  // integer part of the rounded value
    std::uint64_t fp;  // its d decimals as an integer
};

// The common case: a normal double m * 2^-s with 1 <= s <= 63 (magnitudes
// from 2^-11 up to below 2^52), rounded half-even to d <= 19 decimals. The
// remainder of f * 10^d / 2^s and the half are compared in 64 bits.
[[gnu::always_inline]] inline small_rounded round_normal(std::uint64_t bits, unsigned s, int d) {
    const std::uint64_t scale = pow10_u64[d];
    std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    std::uint64_t mask = (std::uint64_t{1} << s) - 1;
    std::uint64_t ip = m >> s;
    u128 p = static_cast<u128>(m & mask) * scale;
    auto lo = static_cast<std::uint64_t>(p), hi = static_cast<std::uint64_t>(p >> 64);
    std::uint64_t q = (lo >> s) | (hi << (64 - s));  // below 10^d
    std::uint64_t r = lo & mask, half = std::uint64_t{1} << (s - 1);
    // The last digit of the rounded value is q's, or the integer part's when
    // there are no decimals. No branches: the rounding direction of
    // coordinates is random.
    bool odd = ((d == 0 ? ip : q) & 1) != 0;
    q += (r > half) | ((r == half) & odd);
    bool carry = q == scale;
    return {ip + carry, carry ? 0 : q};
}

// Shift of the common case, or a value outside 1..63 for any other double
// (zero, subnormal, NaN, infinite, tiny or 2^52 and above).
inline unsigned normal_shift(std::uint64_t bits) { return 1075u - static_cast<unsigned>((bits >> 52) & 0x7ff); }
inline bool is_normal_shift(unsigned s) { return s - 1 < 63; }

// Whether an integer part below 2^52 overflows cap columns.
inline bool overflows(std::uint64_t ip, int cap) { return cap < 16 && ip >= pow10_u64[cap]; }

// The program's two forms leave eight columns for sign and integer digits
// (25 = 8 + 1 + 16, 12 = 8 + 1 + 3); their text is built from digit bytes,
// without branches on the value. Requires ip below 10^8 (10^7 when negative)
// and d <= 16.
[[gnu::always_inline]] inline void put_eight_columns(char* out, bool negative, std::uint32_t ip, std::uint64_t fp,
                                                     int d) {
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t digits = digit_bytes8(ip);
    // Leading zero digits become blanks; a zero integer part keeps its last 0.
    int lead = std::countr_zero(digits | (std::uint64_t{1} << 56)) / 8;  // at most 7
    std::uint64_t blanks = (std::uint64_t{1} << (8 * lead)) - 1;
    std::uint64_t text = digits + ascii_zeros - (blanks & 0x1010101010101010ull);
    // The minus sign replaces the blank before the first digit (lead >= 1: a
    // negative integer part has at most seven digits); no branch on the sign.
    std::uint64_t sign = (std::uint64_t{' ' ^ '-'} << ((8 * lead - 8) & 63)) & (0 - std::uint64_t{negative});
    text ^= sign;
    std::memcpy(out, &text, 8);
    out[8] = '.';
    std::uint64_t scaled = fp * pow10_u64[16 - d];
    if (d == 16) {
        // bench_fields: fixed_width/25/16 1.4x faster (10.0 ns against 14.2) than through the digit table
        const __m128i digits = _mm_packus_epi16(digit_lanes8(static_cast<std::uint32_t>(scaled / 100000000)),
                                                digit_lanes8(static_cast<std::uint32_t>(scaled % 100000000)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 9), _mm_add_epi8(digits, _mm_set1_epi8('0')));
        return;
    }
    std::uint64_t hi = digit_bytes8(static_cast<std::uint32_t>(scaled / 100000000)) + ascii_zeros;
    std::uint64_t lo = digit_bytes8(static_cast<std::uint32_t>(scaled % 100000000)) + ascii_zeros;
    for (int i = 0; i < d; ++i) {
        out[9 + i] = static_cast<char>((i < 8 ? hi >> (8 * i) : lo >> (8 * (i - 8))) & 0xff);
    }
}

// The eight-column forms on a common value, with the decimals known at compile
// time: the same rounding and bound as in decide, which handles everything else.
template <int d>
[[gnu::always_inline]] inline bool put_eight_columns_of(char* out, double v) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    const unsigned shift = normal_shift(bits);
    if (!is_normal_shift(shift)) return false;
    const bool negative = v < 0.0;
    const small_rounded n = round_normal(bits, shift, d);
    if (overflows(n.ip, 8 - negative)) return false;
    put_eight_columns(out, negative, static_cast<std::uint32_t>(n.ip), n.fp, d);
    return true;
}

}  // namespace textio::fixed_digits

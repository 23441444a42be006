// Shortest decimals: the text of std::to_chars's shortest form, made here
// directly for the numbers a structure file holds (2^-11 <= |v| < 2^52, in
// fixed notation) and by to_chars for everything else.
//
// The decimals that read back to v are those inside its rounding interval; of
// the fewest digits, to_chars gives the one nearest v. Tests compare both
// on millions of values. bench_poscar_writer shortest_in_field: a coordinate
// of 16 digits in its field in 24.9 ns, against 45.0 through to_chars.
#include "textio/shortest_decimal.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "textio/fixed_digits.hpp"
#include "textio/numeric.hpp"

namespace textio {

namespace {

using fixed_digits::pow10_u64;

// 16 digits of x < 10^16 stored at out, eight at a time from the lanes of a
// vector as the fixed form makes them.
[[gnu::always_inline]] inline void store16(char* out, std::uint64_t x) {
    using fixed_digits::digit_lanes8;
    const __m128i digits = _mm_packus_epi16(digit_lanes8(static_cast<std::uint32_t>(x / pow10_u64[8])),
                                            digit_lanes8(static_cast<std::uint32_t>(x % pow10_u64[8])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi8(digits, _mm_set1_epi8('0')));
}

// The n (1 to 20) digits of x < 10^n, leading zeros kept, at out; writes up to
// out + 16 past them. Stores only, none read back: a load across two recent
// stores waits for them.
[[gnu::always_inline]] inline void put_run(char* out, std::uint64_t x, int n) {
    if (n <= 16) {
        store16(out, x * pow10_u64[static_cast<std::size_t>(16 - n)]);
        return;
    }
    store16(out, x / pow10_u64[16] * pow10_u64[static_cast<std::size_t>(32 - n)]);
    store16(out + n - 16, x % pow10_u64[16]);
}

// The integer nearest a 64.64 fixed-point value, ties to even.
std::uint64_t nearest(u128 x) {
    const auto q = static_cast<std::uint64_t>(x >> 64);
    const auto rest = static_cast<std::uint64_t>(x), half = std::uint64_t{1} << 63;
    return q + static_cast<std::uint64_t>((rest > half) | ((rest == half) & ((q & 1) != 0)));
}

// v as q * 10^-decimals, q of `digits` digits and not ending in 0, in the
// fixed form of `length` characters.
struct decimal_form {
    std::uint64_t q;
    int digits, decimals;
    bool negative;
    std::size_t length;
};

// The fast path; false when v is not one of its numbers or to_chars would
// choose the exponent form.
bool common_form(double v, decimal_form& f) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const int s = 1075 - biased;  // |v| = m * 2^-s
    if (s < 1 || s > 63) return false;
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t m = fraction | (std::uint64_t{1} << 52);
    // With p = floor(e log10 2) for 2^e <= |v| < 2^(e+1), decimals of k = 15 - p
    // places are 10^-k apart and the interval is 2^-s wide: 0.22 to 2.2 of
    // them, so at most three lie inside. A shorter decimal inside is one of
    // them too, the one ending in 0 (of three numbers in a row at most one
    // does). None inside: v needs 17 digits.
    const int p = ((biased - 1023) * 78913) >> 18;
    const int k = 15 - p;  // 0 to 19
    // v * 10^k in 64.64 fixed point: from 10^15 to 2 * 10^16, so below 2^119.
    // The interval runs a quarter unit of the last place, 2^-(s+2) * 10^k in
    // the same units, twice either side of it (once below a power of two,
    // where the next double down is half as far).
    const std::uint64_t scale = pow10_u64[static_cast<std::size_t>(k)];
    const u128 centre = (static_cast<u128>(m) * scale) << (64 - s);
    const u128 quarter = s <= 62 ? static_cast<u128>(scale) << (62 - s) : u128{scale >> 1};  // 10^19 is even
    const u128 low = centre - (fraction == 0 ? quarter : 2 * quarter), high = centre + 2 * quarter;
    // No end is itself a decimal of k places (2^(s+1) never divides 10^k in
    // this range), so whether ends count (they do for an even m) is moot.
    const std::uint64_t first =
        static_cast<std::uint64_t>(low >> 64) + static_cast<std::uint64_t>(static_cast<std::uint64_t>(low) != 0);
    const std::uint64_t last = static_cast<std::uint64_t>(high >> 64);
    std::uint64_t q = 0;
    int decimals = k;
    if (first > last) {
        // 17 digits: 2.2 to 22 decimals of k + 1 places inside, none ending
        // in 0 (it would be one of k places); the nearest to v, which is inside.
        if (k == 19) return false;  // 10^20 is past the table
        const u128 finer = (static_cast<u128>(m) * pow10_u64[static_cast<std::size_t>(k + 1)]) << (64 - s);
        q = nearest(finer);
        decimals = k + 1;
    } else {
        // The one ending in 0, else the nearest, kept inside the interval.
        q = first + (10 - first % 10) % 10;
        if (q > last) q = std::min(std::max(nearest(centre), first), last);
    }
    while (q % 10 == 0) {  // q is at least 10^15
        q /= 10;
        --decimals;
    }
    // Its digits from its bit length: log10 2 is about 1233 / 4096, at most one short.
    const int estimate = (std::bit_width(q) * 1233) >> 12;
    const int digits = estimate + static_cast<int>(q >= pow10_u64[static_cast<std::size_t>(estimate)]);
    // Lengths of both forms (sign aside): to_chars takes the fixed one unless it is longer.
    const int exponent = digits - 1 - decimals;
    const int fixed = decimals <= 0 ? exponent + 1 : exponent >= 0 ? digits + 1 : decimals + 2;
    const int scientific = digits + (digits > 1 ? 1 : 0) + 4;
    if (fixed > scientific) return false;
    f = {q, digits, decimals, (bits >> 63) != 0, static_cast<std::size_t>(fixed + ((bits >> 63) != 0 ? 1 : 0))};
    return true;
}

// The text of a form at out; writes up to out + 34 (out + shortest_scratch).
char* put_form(char* out, const decimal_form& f) {
    char* at = out;
    if (f.negative) *at++ = '-';
    if (f.decimals <= 0) {  // an integer: q and -decimals zeros
        put_run(at, f.q, f.digits);
        std::memset(at + f.digits, '0', static_cast<std::size_t>(-f.decimals));
    } else if (f.digits > f.decimals) {
        const int integer = f.digits - f.decimals;
        put_run(at, f.q / pow10_u64[static_cast<std::size_t>(f.decimals)], integer);
        at[integer] = '.';
        put_run(at + integer + 1, f.q % pow10_u64[static_cast<std::size_t>(f.decimals)], f.decimals);
    } else {
        at[0] = '0';
        at[1] = '.';
        put_run(at + 2, f.q, f.decimals);
    }
    return out + f.length;
}

}  // namespace

std::size_t put_shortest(char* out, double v) {
    decimal_form f;
    if (common_form(v, f)) {
        char text[shortest_scratch];
        put_form(text, f);
        std::memcpy(out, text, f.length);
        return f.length;
    }
    // Zeros by their bits: the run's mode reads a subnormal as 0 in a comparison.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    if ((bits << 1) == 0) {
        if ((bits >> 63) == 0) {
            out[0] = '0';
            return 1;
        }
        std::memcpy(out, "-0", 2);
        return 2;
    }
    return static_cast<std::size_t>(std::to_chars(out, out + shortest_most, v).ptr - out);
}

char* put_shortest_in_field(char* out, double v, std::size_t width) {
    // Blanks eight at a time, then the text over the last of them.
    for (std::size_t i = 0; i < width; i += 8) std::memcpy(out + i, "        ", 8);
    decimal_form f;
    if (common_form(v, f)) {
        const std::size_t blanks = f.length < width ? width - f.length : 1;
        out[blanks - 1] = ' ';
        return put_form(out + blanks, f);
    }
    char text[shortest_most];
    const std::size_t n = put_shortest(text, v);
    const std::size_t blanks = n < width ? width - n : 1;
    out[blanks - 1] = ' ';
    std::memcpy(out + blanks, text, n);
    return out + blanks + n;
}

void append_shortest(std::string& out, double v) {
    char text[shortest_most];
    out.append(text, put_shortest(text, v));
}

}  // namespace textio

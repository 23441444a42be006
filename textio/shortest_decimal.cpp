// Shortest decimals: a fast way for the magnitudes coordinates and lattice
// values have, and std::to_chars (whose shortest form is exact integer work on
// the bits, unaffected by the run's floating-point mode) for every other value
// and every case the fast way cannot settle.
#include "textio/shortest_decimal.hpp"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "textio/fixed_digits.hpp"
#include "textio/number_scan.hpp"
#include "textio/numeric.hpp"

namespace textio {

namespace {

using fixed_digits::pow10_u64;

unsigned decimal_digits(std::uint64_t v) {
    unsigned n = 1;
    while (n < 20 && v >= pow10_u64[n]) ++n;
    return n;
}

// The 17 digits of v < 10^17 as text, leading zeros included, eight at a time
// from the digit table.
void put_17_digits(char* out, std::uint64_t v) {
    const std::uint64_t high = v / 100000000, low = v % 100000000;
    out[0] = static_cast<char>('0' + high / 100000000);
    const std::uint64_t mid = fixed_digits::digit_bytes8(static_cast<std::uint32_t>(high % 100000000)) + fixed_digits::ascii_zeros;
    const std::uint64_t last = fixed_digits::digit_bytes8(static_cast<std::uint32_t>(low)) + fixed_digits::ascii_zeros;
    std::memcpy(out + 1, &mid, 8);
    std::memcpy(out + 9, &last, 8);
}

// The digits D (n of them, no trailing zero) of the value 0.D * 10^e in
// to_chars' shortest form: fixed, or with an exponent when that is shorter.
// Bytes after the returned length, up to room, are scratch: the digits go in
// copies of fixed size when they fit.
std::size_t put_form(char* out, std::uint64_t digits, unsigned n, int e, int room) {
    const int len = static_cast<int>(n);
    const int fixed = e >= len ? e : e > 0 ? len + 1 : len + 2 - e;
    const int exponent = e - 1;
    const int exponent_digits = exponent <= -100 || exponent >= 100 ? 3 : 2;
    const int scientific = len + (len > 1 ? 1 : 0) + 2 + exponent_digits;
    char text[48] = {};  // the copies of fixed size read up to 33 bytes in
    put_17_digits(text, digits);
    const char* d = text + 17 - n;
    char* p = out;
    if (fixed <= scientific) {
        if (e <= 0 && 2 - e + 17 <= room) {
            std::memcpy(out, "0.000000", 8);
            std::memcpy(out + 2 - e, d, 17);
        } else if (e > 0 && e < len && e + 1 + 16 <= room) {
            std::memcpy(out, d, 16);
            out[e] = '.';
            std::memcpy(out + e + 1, d + e, 16);
        } else if (e <= 0) {
            *p++ = '0';
            *p++ = '.';
            for (int k = 0; k < -e; ++k) *p++ = '0';
            for (int k = 0; k < len; ++k) *p++ = d[k];
        } else {
            for (int k = 0; k < len && k < e; ++k) *p++ = d[k];
            for (int k = len; k < e; ++k) *p++ = '0';
            if (e < len) {
                *p++ = '.';
                for (int k = e; k < len; ++k) *p++ = d[k];
            }
        }
        return static_cast<std::size_t>(fixed);
    }
    *p++ = d[0];
    if (len > 1) {
        *p++ = '.';
        for (int k = 1; k < len; ++k) *p++ = d[k];
    }
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    const int a = exponent < 0 ? -exponent : exponent;
    if (exponent_digits == 3) *p++ = static_cast<char>('0' + a / 100);
    *p++ = static_cast<char>('0' + a / 10 % 10);
    *p++ = static_cast<char>('0' + a % 10);
    return static_cast<std::size_t>(p - out);
}

// The shortest digits of a positive double x = m * 2^-s (2^-11 <= x < 10^15,
// m not a power of two) in integers alone. With y = x * 10^d between 10^15 and
// 10^16: a decimal reads back to x exactly when it lies within half a unit of
// x's last bit (on the bound, when m is even), and at most one decimal of 15
// digits or fewer does so: the nearest 15-digit one. Without one, the nearest
// 16-digit decimal is the one to_chars gives, when it reads back, and else the
// nearest 17-digit one. Distances are taken times 2^s: |D * 2^s - m * 10^d|
// against 10^d / 2. False for a tie and at the ends of the range: to_chars decides.
bool fast_shortest(std::uint64_t m, unsigned s, double x, char* out, int room, std::size_t& length) {
    // Decimal digits before the point, or minus the zeros after it: x in [10^(e-1), 10^e).
    int e;
    if (const std::uint64_t ip = m >> s; ip != 0) {
        e = static_cast<int>(decimal_digits(ip));
    } else {
        e = 0;
        for (double v = x; v < 0.1 && e > -4; v *= 10) --e;  // a count one off is put right below
    }
    int d = 16 - e;
    u128 p = 0;
    std::uint64_t q = 0;
    for (int tries = 0;; ++tries) {
        if (d < 1 || d > 19 || tries == 2) return false;
        p = static_cast<u128>(m) * pow10_u64[static_cast<std::size_t>(d)];
        q = static_cast<std::uint64_t>(p >> s);
        if (q >= pow10_u64[16]) {
            --d;
        } else if (q < pow10_u64[15]) {
            ++d;
        } else {
            break;
        }
    }
    const u128 unit = u128{1} << s;                 // one of y's units, times 2^s
    const u128 r = p & (unit - 1);                  // y's fraction, times 2^s
    const u128 half = pow10_u64[static_cast<std::size_t>(d)] / 2;  // half a unit of x's last bit, times 10^d 2^s
    const bool even = (m & 1) == 0;
    const auto reads_back = [&](u128 distance) { return distance < half || (distance == half && even); };
    // The nearest multiple of ten below or above y.
    const std::uint64_t tens = q / 10;
    const u128 below = static_cast<u128>(q - tens * 10) * unit + r, above = 10 * unit - below;
    if (below != above && reads_back(below < above ? below : above)) {
        std::uint64_t digits = below < above ? tens : tens + 1;
        int exponent = 16 - d;
        unsigned n = 15;
        if (digits == pow10_u64[15]) {  // rounded up to the next power of ten
            digits = 1;
            n = 1;
            ++exponent;
        }
        while (digits % 10 == 0) {
            digits /= 10;
            --n;
        }
        length = put_form(out, digits, n, exponent, room);
        return true;
    }
    if (r == unit / 2) return false;
    const bool up = r > unit / 2;
    if (const std::uint64_t digits = q + up; digits < pow10_u64[16] && reads_back(up ? unit - r : r)) {
        length = put_form(out, digits, 16, 16 - d, room);
        return true;
    }
    // Seventeen digits: the nearest such decimal always reads back.
    if (d == 19) return false;
    const u128 p17 = p * 10, r17 = p17 & (unit - 1);
    const auto q17 = static_cast<std::uint64_t>(p17 >> s);
    if (r17 == unit / 2) return false;
    const bool up17 = r17 > unit / 2;
    std::uint64_t digits = q17 + up17;
    if (digits >= pow10_u64[17] || digits < pow10_u64[16] || (up17 ? unit - r17 : r17) >= pow10_u64[static_cast<std::size_t>(d + 1)] / 2)
        return false;
    unsigned n = 17;
    while (digits % 10 == 0) {
        digits /= 10;
        --n;
    }
    length = put_form(out, digits, n, 16 - d, room);
    return true;
}

}  // namespace

std::size_t put_shortest(char* out, double v) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    // 10^5 atoms written as POSCAR: 94.5 M instructions against 179.8 M with
    // to_chars alone (callgrind).
    // A power of two has a nearer neighbour below: left to to_chars.
    if (biased >= 1012 && biased <= 1074 && (v < 1e15 && v > -1e15) && (bits & ((std::uint64_t{1} << 52) - 1)) != 0) {
        const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
        const auto s = static_cast<unsigned>(1075 - biased);
        const bool negative = (bits >> 63) != 0;
        if (negative) *out = '-';
        std::size_t n = 0;
        if (fast_shortest(m, s, negative ? -v : v, out + negative, static_cast<int>(shortest_most) - negative, n))
            return n + negative;
    }
    return static_cast<std::size_t>(std::to_chars(out, out + shortest_most, v).ptr - out);
}

void append_shortest(std::string& out, double v) {
    char text[shortest_most];
    out.append(text, put_shortest(text, v));
}

}  // namespace textio

// Plain decimals, the common case of a free-format read: a number such as
// -0.1234567890123456 converted without the full scan, its digits taken eight
// or sixteen at a time.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>

#include <emmintrin.h>

#include "textio/number_scan.hpp"
#include "textio/numeric.hpp"
#include "textio/scanner.hpp"

namespace textio {

namespace {

// Eight digit characters at p as their value; false when one is not a digit.
bool eight_digits(const char* p, std::uint64_t& value) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if ((((v + 0x4646464646464646) | (v - 0x3030303030303030)) & 0x8080808080808080) != 0) return false;
    v -= 0x3030303030303030;                 // little-endian: first character in the low byte
    v = v * 10 + (v >> 8);                   // pairs of digits
    v = ((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32)) +
         ((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32))) >> 32;
    value = v;
    return true;
}

// Sixteen digit characters at p as their value; false when one is not a digit.
// Pairs, then groups of four, then of eight are formed by multiply-adds on
// 16-bit lanes (every partial value stays below 2^15 before the last step).
bool sixteen_digits(const char* p, std::uint64_t& value) {
    const __m128i d = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0'));
    const __m128i bad = _mm_or_si128(_mm_cmpgt_epi8(d, _mm_set1_epi8(9)), _mm_cmplt_epi8(d, _mm_setzero_si128()));
    if (_mm_movemask_epi8(bad) != 0) return false;
    const __m128i ten = _mm_set_epi16(1, 10, 1, 10, 1, 10, 1, 10);
    const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(d, _mm_setzero_si128()), ten),
                                          _mm_madd_epi16(_mm_unpackhi_epi8(d, _mm_setzero_si128()), ten));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set_epi16(1, 100, 1, 100, 1, 100, 1, 100));
    const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set_epi16(1, 10000, 1, 10000, 1, 10000, 1, 10000));
    const auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
    const auto low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
    value = std::uint64_t{high} * 100000000 + low;
    return true;
}

// What may follow a plain value: not a slash, which after a number makes a
// strict read refuse it as a fraction (the full scan decides).
constexpr std::uint8_t plain_end = c_blank | c_comma | c_close;

// Fewer than eight digit characters at q, then something else: q moved past
// them and w their value, without a branch on how many. A byte that is no
// digit has its high bit set in `other`; carries and borrows run only toward
// later characters (little endian: the first character is the low byte), so
// the first such byte is found whatever follows it, and the digits before it,
// moved to the top with zeros below, read as one 8-digit number. False, and
// nothing moved, for eight digits in a row.
bool leading_digits(const char*& q, std::uint64_t& w) {
    std::uint64_t v;
    std::memcpy(&v, q, 8);
    const std::uint64_t other = ((v + 0x4646464646464646) | (v - 0x3030303030303030)) & 0x8080808080808080;
    if (other == 0) return false;
    const int n = std::countr_zero(other) / 8;
    // Shifted in two steps so that no digit (n = 0) shifts by 64.
    v = ((v - 0x3030303030303030) << (56 - 8 * n)) << 8;
    v = v * 10 + (v >> 8);  // pairs of digits
    w = ((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32)) +
         ((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32))) >> 32;
    q += n;
    return true;
}

// [-]digits[.digits] of at most 19 digits, without exponent: the digits as an
// integer w < 10^19 and f of them after the point. Up to 2^53, w and 10^f are
// exact doubles and one division gives the correctly rounded value; beyond,
// decimal_quotient does. Either is what from_chars gives. Longer runs are left
// to from_chars. Returns the end of the number, or null.
[[gnu::always_inline]] inline const char* exact_short_decimal(const std::uint8_t* cls, const target& t, const char* p,
                                                             const char* end) {
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
    const char* q = p;
    bool neg = *q == '-';
    if (neg) ++q;
    std::uint64_t w = 0;
    const char* d = q;
    if (end - q >= 2 && q[0] == '0' && q[1] == '.') {
        ++q;  // the 0 of a fractional coordinate
    } else if (end - q < 8 || !leading_digits(q, w)) {
        while (q < end && is_digit(*q)) w = w * 10 + static_cast<std::uint64_t>(*q++ - '0');
    }
    std::size_t digits = static_cast<std::size_t>(q - d), frac = 0;
    if (q < end && *q == '.') {
        const char* f = ++q;
        std::uint64_t eight;
        if (end - q >= 16 && sixteen_digits(q, eight)) {  // the common 16 decimals
            w = w * 10000000000000000 + eight;
            q += 16;
        }
        while (end - q >= 8 && eight_digits(q, eight)) {
            w = w * 100000000 + eight;
            q += 8;
        }
        while (q < end && is_digit(*q)) w = w * 10 + static_cast<std::uint64_t>(*q++ - '0');
        frac = static_cast<std::size_t>(q - f);
        digits += frac;
    }
    if (digits == 0 || digits > 19) return nullptr;
    if (q != end && !(cls[static_cast<unsigned char>(*q)] & plain_end)) return nullptr;
    double v = w <= (std::uint64_t{1} << 53) ? static_cast<double>(w) / powers[frac]
                                             : decimal_quotient(w, static_cast<int>(frac));
    store_real(t, neg ? -v : v);
    return q;
}

// The common case, kept short: a decimal number that the exact division above or
// from_chars takes as written, ending at a blank, comma, slash, closing
// parenthesis or the record end. Anything else (D exponents, a leading plus, out
// of range, a repeat count) is left to the full scan. p < end; returns the end
// of the number, or null.
[[gnu::always_inline]] inline const char* plain_real(const std::uint8_t* cls, const target& t, const char* p,
                                                    const char* end) {
    if (!(is_digit(*p) || *p == '-' || *p == '.')) return nullptr;
    // bench_freeformat: positions read 1.4x faster than with from_chars in its place
    if (const char* q = exact_short_decimal(cls, t, p, end)) return q;
    double v;
    auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc() || (r.ptr != end && !(cls[static_cast<unsigned char>(*r.ptr)] & plain_end))) return nullptr;
    if (!std::isfinite(v)) return nullptr;  // INF and NAN: the full scan decides
    store_real(t, v);
    return r.ptr;
}

// The end of the word TRUE or FALSE (any case) at p, its first letter known,
// or null for another word. Out of line: the common flag is one letter.
[[gnu::noinline]] const char* whole_flag_word(const std::uint8_t* cls, const char* p, const char* end, char first) {
    const std::string_view rest = first == 't' ? "rue" : "alse";
    const char* q = p + 1;
    while (q != end && !(cls[static_cast<unsigned char>(*q)] & word_end)) ++q;
    if (static_cast<std::size_t>(q - p) != rest.size() + 1) return nullptr;
    for (std::size_t i = 0; i < rest.size(); ++i)
        if (static_cast<char>(p[1 + i] | 0x20) != rest[i]) return nullptr;
    return q;
}

// A flag given as T, F, TRUE or FALSE (any case), the common case of read_value
// for a flag target; other words are left to the full scan. p < end; returns
// the end of the word, or null.
[[gnu::always_inline]] inline const char* plain_flag(const std::uint8_t* cls, const target& t, const char* p,
                                                    const char* end) {
    const char c = static_cast<char>(*p | 0x20);
    if (c != 't' && c != 'f') return nullptr;
    const char* q = p + 1;
    if (q != end && !(cls[static_cast<unsigned char>(*q)] & word_end)) {
        q = whole_flag_word(cls, p, end, c);
        if (q == nullptr) return nullptr;
    }
    store_int(t, c == 't' ? -1 : 0);
    return q;
}

// A whole row of known shape: `reals` plain reals, then `flags` plain flags,
// blanks before each; what plain_run gives on it, without a branch per value
// on the target's kind.
template <std::size_t reals, std::size_t flags>
const char* plain_row_of(const std::uint8_t* cls, const char* p, const char* end, double* r, std::int32_t* f) {
    for (std::size_t k = 0; k < reals + flags; ++k) {
        while (p != end && (cls[static_cast<unsigned char>(*p)] & c_space)) ++p;
        if (p == end) return nullptr;
        p = k < reals ? plain_real(cls, real_target(r[k]), p, end) : plain_flag(cls, flag_target(f[k - reals]), p, end);
        if (p == nullptr) return nullptr;
    }
    return p;
}

}  // namespace

const char* plain_row3(const std::uint8_t* cls, const char* p, const char* end, double* r) {
    return plain_row_of<3, 0>(cls, p, end, r, nullptr);
}

const char* plain_row3_flags3(const std::uint8_t* cls, const char* p, const char* end, double* r, std::int32_t* f) {
    return plain_row_of<3, 3>(cls, p, end, r, f);
}

const char* plain_decimal(const std::uint8_t* cls, const char* p, const char* end, double& v) {
    return plain_real(cls, real_target(v), p, end);  // finite when not null
}

std::size_t plain_run(scanner& s, const target* t, std::size_t n) {
    const char* base = s.rec.data();
    const char* end = base + s.rec.size();
    const char* p = base + s.pos;
    std::size_t done = 0;
    while (done < n && p != end) {
        const char* q = t[done].k == target::kind::real   ? plain_real(s.cls, t[done], p, end)
                        : t[done].k == target::kind::flag ? plain_flag(s.cls, t[done], p, end)
                                                          : nullptr;
        if (q == nullptr) break;
        ++done;
        p = q;
        while (p != end && (s.cls[static_cast<unsigned char>(*p)] & c_space)) ++p;
    }
    s.pos = static_cast<std::size_t>(p - base);
    return done;
}

}  // namespace textio

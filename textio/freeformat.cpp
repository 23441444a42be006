// Free-format reads: values separated by blanks or commas, with null values,
// repeat forms r*c and r*, and a slash that ends the read. The record is scanned
// in place; only quoted values are collected into a buffer.
#include "textio/freeformat.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <string>
#include <system_error>

#include <emmintrin.h>

#include "textio/connections.hpp"
#include "textio/io_failure.hpp"
#include "textio/messages.hpp"
#include "textio/number_scan.hpp"
#include "textio/parallel.hpp"

namespace textio {

namespace {

// Longest character value, quoted or not; a longer one is a syntax failure. A
// quoted value is collected before it is given to its target, so the limit holds
// for quoted values of every target kind. Numbers may have any number of digits.
constexpr std::size_t max_text = 2049;

// Character classes. A file source counts a carriage return as a blank (records
// keep a CR that is not the one before the LF, or that ends a last line without
// LF), an in-memory line does not: there it is an ordinary character, so 1.0<CR>
// on a line is a syntax failure. Blanks end every kind of value, so Si<CR> from a
// file is the text Si.
enum : std::uint8_t {
    c_blank = 1,
    c_separator = 2,  // comma and slash
    c_close = 4,      // closing parenthesis
    c_star = 8,
    c_nul = 16,
};
constexpr std::uint8_t number_end = c_blank | c_separator | c_close | c_star;
constexpr std::uint8_t text_end = c_blank | c_separator | c_nul;
constexpr std::uint8_t word_end = c_blank | c_separator | c_close;  // rest of a flag word
constexpr std::uint8_t value_end = c_blank | c_separator;          // after a pair

struct classes {
    std::uint8_t c[256];
};

constexpr classes make_classes(bool file) {
    classes t{};
    t.c[static_cast<unsigned char>(' ')] = c_blank;
    t.c[static_cast<unsigned char>('\t')] = c_blank;
    t.c[static_cast<unsigned char>('\n')] = c_blank;
    if (file) t.c[static_cast<unsigned char>('\r')] = c_blank;
    t.c[static_cast<unsigned char>(',')] = c_separator;
    t.c[static_cast<unsigned char>('/')] = c_separator;
    t.c[static_cast<unsigned char>(')')] = c_close;
    t.c[static_cast<unsigned char>('*')] = c_star;
    t.c[0] = c_nul;
    return t;
}

constexpr classes file_classes = make_classes(true);
constexpr classes line_classes = make_classes(false);

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Scan state of one read.
struct scanner {
    const std::uint8_t* cls;
    input_file* in;  // null for an in-memory line
    int unit;
    std::string_view rec;
    std::size_t pos = 0;
    unsigned serial = 0;       // records taken so far by this read
    std::size_t text_len = 0;  // the quoted value in text
    char text[max_text];       // left uninitialized: filled only by quoted values

    scanner(const classes& c, input_file* f, int u) : cls(c.c), in(f), unit(u) {}

    [[noreturn]] void fail(int number) const {
        raise_io_failure(number, unit, in ? file_of(*in) : std::string(messages::internal_file));
    }
    bool next() {
        if (in == nullptr || !next_record(*in, rec)) return false;
        pos = 0;
        ++serial;
        return true;
    }
    bool at_end() const { return pos == rec.size(); }
    char cur() const { return rec[pos]; }
    bool is(std::size_t i, std::uint8_t bits) const { return (cls[static_cast<unsigned char>(rec[i])] & bits) != 0; }
    bool ends_at(std::size_t i, std::uint8_t bits) const { return i == rec.size() || is(i, bits); }
    // Skips blanks, and record ends of a file. False at the end of the source.
    bool skip_blanks() {
        for (;;) {
            while (pos < rec.size() && is(pos, c_blank)) ++pos;
            if (pos < rec.size()) return true;
            if (!next()) return false;
        }
    }
    void append(const char* p, std::size_t n) {
        if (n > max_text - text_len) fail(syntax_error);
        if (n > 0) std::memcpy(text + text_len, p, n);
        text_len += n;
    }
};

void assign_text(const target& t, const char* p, std::size_t n) {
    char* d = static_cast<char*>(t.p);
    std::size_t k = std::min(n, t.len);
    if (k > 0) std::memcpy(d, p, k);
    if (t.len > k) std::memset(d + k, ' ', t.len - k);
}

void store_real(const target& t, double v) { *static_cast<double*>(t.p) = v; }
void store_int(const target& t, std::int32_t v) { *static_cast<std::int32_t*>(t.p) = v; }

// Quoted: up to the next single mark; a doubled mark stands for one. A file
// value goes on with the first character of the next record (the record end adds
// nothing); a mark that ends a record closes the value. Unclosed at the end of
// the source is a syntax failure. The value ends at its closing mark: a character
// right after it ('Si'O) starts the next value.
void read_quoted(scanner& s) {
    const char mark = s.cur();
    ++s.pos;
    s.text_len = 0;
    for (;;) {
        if (s.at_end()) {
            if (!s.next()) s.fail(syntax_error);
            continue;
        }
        const char* p = s.rec.data() + s.pos;
        std::size_t left = s.rec.size() - s.pos;
        const char* q = static_cast<const char*>(std::memchr(p, mark, left));
        std::size_t chunk = q ? static_cast<std::size_t>(q - p) : left;
        s.append(p, chunk);
        s.pos += chunk;
        if (q == nullptr) continue;
        ++s.pos;
        if (!s.at_end() && s.cur() == mark) {
            s.append(&mark, 1);
            ++s.pos;
            continue;
        }
        return;
    }
}

// The collected quoted value for one target. A flag takes it only as an optional
// sign and digits within 32 bits; reals and integers never take it.
void assign_quoted(const scanner& s, const target& t) {
    switch (t.k) {
        case target::kind::text: assign_text(t, s.text, s.text_len); return;
        case target::kind::flag: {
            std::int32_t v;
            if (!parse_int32(s.text, s.text + s.text_len, v)) s.fail(conversion_error);
            store_int(t, v);
            return;
        }
        default: s.fail(conversion_error);
    }
}

// Unquoted character value: up to a blank, comma, slash, NUL or the record end.
// A NUL that ends the value is passed over with it.
void read_unquoted(scanner& s, const target& t) {
    std::size_t i = s.pos;
    while (!s.ends_at(i, text_end)) ++i;
    std::size_t len = i - s.pos;
    if (len > max_text) s.fail(syntax_error);
    assign_text(t, s.rec.data() + s.pos, len);
    s.pos = i;
    if (i < s.rec.size() && s.rec[i] == '\0') ++s.pos;
}

// The number at the scan position, its end checked: a number is followed by a
// blank, comma, slash, closing parenthesis or the record end. An asterisk may
// follow only the digits of a repeat count, which the caller has taken already.
void scan_checked(scanner& s, number_text& n) {
    const char* base = s.rec.data();
    if (!scan_number(base + s.pos, base + s.rec.size(), n)) s.fail(syntax_error);
    std::size_t stop = static_cast<std::size_t>(n.last - base);
    if (!s.ends_at(stop, number_end) || (stop < s.rec.size() && s.rec[stop] == '*')) s.fail(syntax_error);
    s.pos = stop;
}

double checked_real(const scanner& s, const number_text& n) {
    double v;
    if (!convert_real(n, v)) s.fail(conversion_error);
    return v;
}

void read_number(scanner& s, const target& t) {
    number_text n;
    scan_checked(s, n);
    switch (t.k) {
        case target::kind::real: store_real(t, checked_real(s, n)); return;
        case target::kind::integer:
            // Digits alone are taken exactly (64 outside 32 bits; INF and NAN are
            // such numbers too). A point or an exponent letter, even a bare one,
            // makes it a real truncated toward zero, -2147483648 when out of range.
            if (n.f == number_text::form::infinity || n.f == number_text::form::nan) s.fail(conversion_error);
            if (!n.point_or_exponent) {
                std::int32_t v;
                if (!parse_int32(n.first, n.last, v)) s.fail(conversion_error);
                store_int(t, v);
                return;
            }
            store_int(t, truncate_to_int32(checked_real(s, n)));
            return;
        case target::kind::flag:
            // Stored as the truncated integer, not as the true/false pattern; INF,
            // NAN and values beyond 32 bits give -2147483648.
            store_int(t, truncate_to_int32(checked_real(s, n)));
            return;
        default: return;
    }
}

// Inside a pair blanks and record ends are allowed; the end of the source there
// leaves the pair unfinished (59).
void pair_blanks(scanner& s) {
    if (!s.skip_blanks()) s.fail(syntax_error);
}

double pair_part(scanner& s) {
    pair_blanks(s);
    number_text n;
    scan_checked(s, n);
    return checked_real(s, n);
}

void pair_expect(scanner& s, char c) {
    pair_blanks(s);
    if (s.cur() != c) s.fail(syntax_error);
    ++s.pos;
}

// (a, b) for a real target stores a; b must be a valid number too. After the
// closing parenthesis the value ends like any other: blank, comma, slash or
// record end.
double read_pair(scanner& s) {
    ++s.pos;
    double a = pair_part(s);
    pair_expect(s, ',');
    pair_part(s);
    pair_expect(s, ')');
    if (!s.ends_at(s.pos, value_end)) s.fail(syntax_error);
    return a;
}

// T, F (either case), or a point before one of them: 1 true, 0 false, -1 none.
int flag_form(const scanner& s) {
    std::size_t i = s.pos;
    if (s.rec[i] == '.' && i + 1 < s.rec.size()) ++i;
    char c = static_cast<char>(s.rec[i] | 0x20);
    if (c == 't') return 1;
    if (c == 'f') return 0;
    return -1;
}

enum class shape : std::uint8_t { plain, quoted, pair };

// One value at the scan position (never a blank, comma or slash) for one target.
shape read_value(scanner& s, const target& t, double& pair_real) {
    char c = s.cur();
    if (c == '\'' || c == '"') {
        read_quoted(s);
        assign_quoted(s, t);
        return shape::quoted;
    }
    if (t.k == target::kind::text) {
        read_unquoted(s, t);
        return shape::plain;
    }
    if (c == '(') {
        // Only a real takes a pair; an integer or a flag given one fails with 59.
        if (t.k != target::kind::real) s.fail(syntax_error);
        pair_real = read_pair(s);
        store_real(t, pair_real);
        return shape::pair;
    }
    int truth = flag_form(s);
    if (truth >= 0) {
        // Only the letter counts; the rest of the word is passed over.
        while (!s.ends_at(s.pos, word_end)) ++s.pos;
        if (t.k == target::kind::real) {
            store_real(t, truth ? -1.0 : 0.0);
        } else {
            store_int(t, truth ? -1 : 0);
        }
        return shape::plain;
    }
    read_number(s, t);
    return shape::plain;
}

// Repeat count of r*: any number of digits. 0 is a syntax failure; a count
// beyond the targets of any read is kept at 2^31.
std::size_t repeat_count(const scanner& s, std::size_t from, std::size_t to) {
    std::size_t r = 0;
    for (std::size_t i = from; i < to; ++i) r = std::min<std::size_t>(r * 10 + static_cast<std::size_t>(s.rec[i] - '0'), std::size_t{1} << 31);
    if (r == 0) s.fail(syntax_error);
    return r;
}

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

constexpr std::uint8_t plain_end = c_blank | c_separator | c_close;  // what may follow a plain value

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
const char* exact_short_decimal(const std::uint8_t* cls, const target& t, const char* p, const char* end) {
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
const char* plain_real(const std::uint8_t* cls, const target& t, const char* p, const char* end) {
    if (!(is_digit(*p) || *p == '-' || *p == '.')) return nullptr;
    if (const char* q = exact_short_decimal(cls, t, p, end)) return q;
    double v;
    auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc() || (r.ptr != end && !(cls[static_cast<unsigned char>(*r.ptr)] & plain_end))) return nullptr;
    store_real(t, v);
    return r.ptr;
}

// A flag given as a word starting with T or F (either case), the common case of
// read_value for a flag target. p < end; returns the end of the word, or null.
const char* plain_flag(const std::uint8_t* cls, const target& t, const char* p, const char* end) {
    const char c = static_cast<char>(*p | 0x20);
    if (c != 't' && c != 'f') return nullptr;
    ++p;
    while (p != end && !(cls[static_cast<unsigned char>(*p)] & word_end)) ++p;
    store_int(t, c == 't' ? -1 : 0);
    return p;
}

// Plain values for real and flag targets from the scan position on, as many as
// follow each other on this record with blanks between; returns how many. The
// position ends at the first value that is not plain, or at the record end.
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
        while (p != end && (s.cls[static_cast<unsigned char>(*p)] & c_blank)) ++p;
    }
    s.pos = static_cast<std::size_t>(p - base);
    return done;
}

void scan(scanner& s, std::span<const target> targets) {
    const std::size_t n = targets.size();
    std::size_t t = 0;
    bool comma_passed = false;  // a comma has followed the previous value or null
    bool begun = false;         // something other than blanks has been met
    while (t < n) {
        if (!s.skip_blanks()) s.fail(end_of_file);
        if (const std::size_t plain = plain_run(s, &targets[t], n - t); plain > 0) {
            t += plain;
            begun = true;
            comma_passed = false;
            continue;
        }
        char c = s.cur();
        if (c == ',') {
            // The separator of the value before it, or else a null value: at the
            // start of the read, or after another comma (across record ends too).
            ++s.pos;
            if (!begun || comma_passed) ++t;
            begun = comma_passed = true;
            continue;
        }
        if (c == '/') return;
        begun = true;
        comma_passed = false;
        std::size_t count = 1;
        if (is_digit(c)) {
            std::size_t i = s.pos + 1;
            while (i < s.rec.size() && is_digit(s.rec[i])) ++i;
            if (i < s.rec.size() && s.rec[i] == '*') {
                count = repeat_count(s, s.pos, i);
                s.pos = i + 1;
                // r* before a blank, comma, slash or the record end is r nulls: the
                // comma that follows is their separator (r*, ), the slash then ends
                // the read (r*/).
                if (s.ends_at(s.pos, value_end)) {
                    t += std::min(count, n - t);
                    continue;
                }
            }
        }
        const std::size_t start = s.pos;
        const unsigned serial = s.serial;
        double pair_real = 0.0;
        shape sh = read_value(s, targets[t++], pair_real);
        // Copies are read again from the same characters for each target's kind.
        // A value that ran over a record end is kept: a quoted text as collected,
        // a pair as its real (which only a real target takes).
        for (std::size_t k = 1; k < count && t < n; ++k, ++t) {
            const target& next = targets[t];
            if (sh == shape::quoted) {
                assign_quoted(s, next);
            } else if (s.serial == serial) {
                s.pos = start;
                sh = read_value(s, next, pair_real);
            } else if (sh == shape::pair && next.k == target::kind::real) {
                store_real(next, pair_real);
            } else {
                s.fail(syntax_error);
            }
        }
    }
}

// ---- plain rows in bulk ----------------------------------------------------

struct row_layout {
    std::size_t reals, flags;
    double* real_out;
    std::int32_t* flag_out;
};

// A run of whole records of the held text, read by one task: counted first,
// then read from row `base` on, at most `quota` of them.
struct row_chunk {
    const char* first = nullptr;
    const char* last = nullptr;  // after the line feed of its last record
    std::size_t records = 0;
    std::size_t base = 0, quota = 0;
    std::size_t done = 0;        // records read
    const char* stop = nullptr;  // after the last record read
    bool blocked = false;        // stopped at a record that is not plain
};

std::size_t count_records(const char* p, const char* last) {
    std::size_t k = 0;
    while (p < last && (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(last - p)))) != nullptr) {
        ++k;
        ++p;
    }
    return k;
}

// The records of a chunk as plain rows until one is not: after its blanks the
// record must give every value of the row in a plain form, as the first step
// of scan would take them; the rest of the record is passed over, as there.
void read_chunk(row_chunk& c, const row_layout& l) {
    scanner s(file_classes, nullptr, 0);
    const std::size_t n = l.reals + l.flags;
    target t[8];
    const char* p = c.first;
    std::size_t r = 0;
    for (; r < c.quota && p < c.last; ++r) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(c.last - p)));
        std::size_t len = static_cast<std::size_t>(lf - p);
        if (len > 0 && p[len - 1] == '\r') --len;  // one CR before the LF, as next_record drops it
        const std::size_t row = c.base + r;
        for (std::size_t k = 0; k < l.reals; ++k) t[k] = real_target(l.real_out[row * l.reals + k]);
        for (std::size_t k = 0; k < l.flags; ++k) t[l.reals + k] = flag_target(l.flag_out[row * l.flags + k]);
        s.rec = std::string_view(p, len);
        s.pos = 0;
        while (s.pos < len && s.is(s.pos, c_blank)) ++s.pos;
        if (s.pos == len || plain_run(s, t, n) != n) {
            c.blocked = true;
            break;
        }
        p = lf + 1;
    }
    c.done = r;
    c.stop = p;
}

// Held text below this is read by the calling thread alone.
constexpr std::size_t parallel_bytes = std::size_t{1} << 18;
constexpr std::size_t most_parts = 16;

// A held text cut into chunks of about equal size, each ending after a line
// feed, and their records counted: made for the next block while this one is
// read, and used when the next held text is the one it was made for.
struct block_plan {
    const char* data = nullptr;
    std::size_t size = 0;
    std::size_t used = 0;
    row_chunk chunks[most_parts];

    void cut(std::string_view held, std::size_t parts) {
        data = held.data();
        size = held.size();
        const char* end = data + size;
        const char* from = data;
        used = 0;
        for (std::size_t k = 0; k < parts && from < end; ++k) {
            const char* to = end;
            if (k + 1 < parts) {
                const char* mid = std::max(from, data + size / parts * (k + 1));
                to = static_cast<const char*>(std::memchr(mid, '\n', static_cast<std::size_t>(end - mid))) + 1;
            }
            chunks[used++] = row_chunk{from, to};
            from = to;
        }
    }
    void count() {
        for (std::size_t k = 0; k < used; ++k) chunks[k].records = count_records(chunks[k].first, chunks[k].last);
    }
    bool made_for(std::string_view held) const { return data == held.data() && size == held.size() && used > 0; }
};

}  // namespace

std::size_t read_plain_rows(int unit, std::size_t rows, std::size_t reals, double* real_out, std::size_t flags,
                            std::int32_t* flag_out) {
    if (reals + flags == 0 || reals + flags > 8) return 0;
    input_file& in = input_unit(unit);
    const row_layout layout{reals, flags, real_out, flag_out};
    // A split block stopped early by a record that is not plain was counted and
    // read past the stop for nothing; as many bytes are then read here alone
    // before the next split, so that a file of such records (each one read by
    // read_values between calls) costs time in proportion to its size.
    std::size_t& serial = serial_bytes(in);
    block_plan plans[2];
    std::size_t now = 0;  // the plan of this block; the other is made for the next
    std::size_t total = 0;
    while (total < rows) {
        const std::string_view held = held_records(in);
        if (held.empty()) break;
        const std::size_t left = rows - total;
        if (held.size() < parallel_bytes || left < 1024 || worker_count() < 2 || serial > 0) {
            row_chunk one{held.data(), held.data() + held.size()};
            one.base = total;
            one.quota = left;
            read_chunk(one, layout);
            total += one.done;
            const auto consumed = static_cast<std::size_t>(one.stop - held.data());
            serial -= std::min(serial, consumed);
            pass_held(in, consumed);
            if (one.blocked) break;
            continue;
        }
        const std::size_t parts = std::min(most_parts, 2 * worker_count());
        block_plan& plan = plans[now];
        if (!plan.made_for(held)) {
            plan.cut(held, parts);
            run_parallel(plan.used, [&](std::size_t k) {
                plan.chunks[k].records = count_records(plan.chunks[k].first, plan.chunks[k].last);
            });
        }
        std::size_t row = total, records = 0;
        for (std::size_t k = 0; k < plan.used; ++k) {
            row_chunk& c = plan.chunks[k];
            c.base = row;
            c.quota = std::min(c.records, rows - row);
            row += c.quota;
            records += c.records;
        }
        // While the chunks are read, one task reads the next block and cuts and
        // counts it, when the rows go on past this block.
        block_plan& next = plans[1 - now];
        next.used = 0;
        const std::size_t ahead = left > records && begin_ahead(in, held) ? 1 : 0;
        run_parallel(plan.used + ahead, [&](std::size_t k) {
            if (k < ahead) {
                const std::string_view coming = read_ahead(in);
                if (!coming.empty()) {
                    next.cut(coming, parts);
                    next.count();
                }
                return;
            }
            read_chunk(plan.chunks[k - ahead], layout);
        });
        // The rows up to the first record that was not plain count; the rest is
        // read again by whoever reads on. A chunk read to its end without
        // reaching `rows` is followed by the next one.
        const char* stop = held.data();
        bool blocked = false;
        for (std::size_t k = 0; k < plan.used; ++k) {
            total += plan.chunks[k].done;
            stop = plan.chunks[k].stop;
            blocked = plan.chunks[k].blocked;
            if (blocked || total == rows) break;
        }
        const auto consumed = static_cast<std::size_t>(stop - held.data());
        if (ahead) {
            take_ahead(in, consumed);
        } else {
            pass_held(in, consumed);
        }
        plan.used = 0;
        now = 1 - now;
        if (blocked) {
            serial = held.size() - consumed;
            break;
        }
    }
    return total;
}

void read_values(int unit, std::span<const target> targets) {
    input_file& in = input_unit(unit);
    scanner s(file_classes, &in, unit);
    if (!next_record(in, s.rec)) s.fail(end_of_file);
    scan(s, targets);
}

void read_line_values(std::string_view line, std::span<const target> targets) {
    scanner s(line_classes, nullptr, unit_internal);
    s.rec = line;
    scan(s, targets);
}

std::string_view read_record(int unit) {
    input_file& in = input_unit(unit);
    std::string_view r;
    if (!next_record(in, r)) raise_io_failure(end_of_file, unit, file_of(in));
    return r;
}

void read_record_text(int unit, std::span<char> out) {
    std::string_view r = read_record(unit);
    std::size_t k = std::min(r.size(), out.size());
    if (k > 0) std::memcpy(out.data(), r.data(), k);
    if (out.size() > k) std::memset(out.data() + k, ' ', out.size() - k);
}

void read_record_char(int unit, char& c) {
    std::string_view r = read_record(unit);
    c = r.empty() ? ' ' : r[0];
}

}  // namespace textio

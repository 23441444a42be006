// The free-format scanner: values separated by blanks or commas, with null
// values, repeat forms r*c and r*, and a slash that ends the read. The record is
// scanned in place; only quoted values are collected into a buffer.
#include "textio/scanner.hpp"

#include "textio/number_scan.hpp"
#include "textio/numeric.hpp"

namespace textio {

// What failed, where: the line of the record (one past the last at the end of
// the file; for a quoted value, the line it began on) and the start of the
// value, for the failure's handler to name.
void scanner::fail(int number, io_failure::fault why) const {
    io_failure f;
    f.number = number;
    f.unit = unit;
    f.why = why;
    f.file = in ? file_of(*in) : std::string(messages::internal_file);
    if (in != nullptr) f.line = records_taken(*in) + (number == end_of_file && ending == at_record_end::read_on);
    if (number != end_of_file) {
        if (quote != '\0') {
            if (in != nullptr) f.line = records_taken(*in) - (serial - value_serial);
            f.value.assign(1, quote);
            f.value.append(text, std::min(text_len, failed_value_bytes - 1));
        } else {
            // A value begun on an earlier record (a pair) is shown from where it failed;
            // one that reads like a fraction with its slashes.
            const std::uint8_t ends = why == io_failure::fault::fraction ? c_blank | c_comma : c_blank | c_separator;
            const std::size_t from = std::min(value_serial == serial ? value_at : pos, rec.size());
            std::size_t to = from;
            while (to < rec.size() && to - from < failed_value_bytes && !is(to, ends)) ++to;
            f.value.assign(rec.substr(from, to - from));
        }
    }
    raise_io_failure(std::move(f));
}

namespace {

// Quoted: up to the next single mark; a doubled mark stands for one. A file
// value goes on with the first character of the next record (the record end adds
// nothing); a mark that ends a record closes the value. Unclosed at the end of
// the source is a syntax failure. The value ends at its closing mark: a character
// right after it ('Si'O) starts the next value.
void read_quoted(scanner& s) {
    const char mark = s.cur();
    ++s.pos;
    s.text_len = 0;
    s.quote = mark;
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
        s.quote = '\0';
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

// A strict target's number is finite.
void check_finite(const scanner& s, const number_text& n) {
    if (n.f == number_text::form::infinity || n.f == number_text::form::nan) s.fail(syntax_error, io_failure::fault::not_finite);
}

// A strict target's number: finite, and not the numerator of what reads like a
// fraction. At its end, before the scan position moves past it.
void check_strict_number(const scanner& s, const number_text& n) {
    check_finite(s, n);
    const std::size_t stop = static_cast<std::size_t>(n.last - s.rec.data());
    if (stop < s.rec.size() && s.rec[stop] == '/') s.fail(syntax_error, io_failure::fault::fraction);
}

void read_number(scanner& s, const target& t) {
    number_text n;
    scan_checked(s, n);
    if (t.strict) check_strict_number(s, n);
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

double pair_part(scanner& s, bool strict) {
    pair_blanks(s);
    number_text n;
    scan_checked(s, n);
    if (strict) check_finite(s, n);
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
double read_pair(scanner& s, bool strict) {
    ++s.pos;
    double a = pair_part(s, strict);
    pair_expect(s, ',');
    pair_part(s, strict);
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

// Whether [from, to) is one of the flag words a strict flag takes: T, F, TRUE or
// FALSE in any case, bare or between full stops.
bool strict_flag_word(std::string_view rec, std::size_t from, std::size_t to) {
    std::string_view w = rec.substr(from, to - from);
    if (w.size() >= 3 && w.front() == '.' && w.back() == '.') w = w.substr(1, w.size() - 2);
    if (w.size() == 1) return true;  // T or F: the caller saw the letter
    const std::string_view full = (w[0] | 0x20) == 't' ? "true" : "false";
    if (w.size() != full.size()) return false;
    for (std::size_t i = 0; i < w.size(); ++i)
        if (static_cast<char>(w[i] | 0x20) != full[i]) return false;
    return true;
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
        pair_real = read_pair(s, t.strict);
        store_real(t, pair_real);
        return shape::pair;
    }
    int truth = flag_form(s);
    if (truth >= 0) {
        // A strict real or integer takes no flag word, a strict flag only whole ones.
        if (t.strict && t.k != target::kind::flag) s.fail(syntax_error);
        const std::size_t from = s.pos;
        // Only the letter counts; the rest of the word is passed over.
        while (!s.ends_at(s.pos, word_end)) ++s.pos;
        if (t.strict && !strict_flag_word(s.rec, from, s.pos)) s.fail(syntax_error, io_failure::fault::not_a_flag);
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

}  // namespace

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
            if (!begun || comma_passed) s.null_values(targets.subspan(t++, 1));
            begun = comma_passed = true;
            continue;
        }
        if (c == '/') {
            if (s.ending == at_record_end::incomplete) throw record_incomplete{};
            return;
        }
        begun = true;
        comma_passed = false;
        s.value_at = s.pos;
        s.value_serial = s.serial;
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
                    const std::size_t nulls = std::min(count, n - t);
                    s.null_values(targets.subspan(t, nulls));
                    t += nulls;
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

}  // namespace textio

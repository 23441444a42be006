// The scan state of one free-format read and the character classes it walks
// by, shared by the scanner, the plain-decimal fast path and the bulk rows.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "textio/connections.hpp"
#include "textio/freeformat.hpp"
#include "textio/io_failure.hpp"
#include "textio/messages.hpp"

namespace textio {

// Longest character value, quoted or not; a longer one is a syntax failure. A
// quoted value is collected before it is given to its target, so the limit holds
// for quoted values of every target kind. Numbers may have any number of digits.
inline constexpr std::size_t max_text = 2049;

// Character classes. Inside a record of a file a carriage return is passed over
// between values and ends a flag word like a blank, but a number it ends is a
// syntax failure (1.0<CR>2.0) and in a character value it is a character. On an
// in-memory line it is an ordinary character everywhere. (The record code drops
// the carriage returns before a line feed.)
enum : std::uint8_t {
    c_blank = 1,
    c_separator = 2,  // comma and slash
    c_close = 4,      // closing parenthesis
    c_star = 8,
    c_nul = 16,
    c_cr = 32,     // a carriage return of a file
    c_comma = 64,  // the comma alone, of the separators
};
inline constexpr std::uint8_t c_space = c_blank | c_cr;  // passed over between values
inline constexpr std::uint8_t number_end = c_blank | c_separator | c_close | c_star;
inline constexpr std::uint8_t text_end = c_blank | c_separator | c_nul;
inline constexpr std::uint8_t word_end = c_space | c_separator | c_close;  // rest of a flag word
inline constexpr std::uint8_t value_end = c_space | c_separator;          // after a pair or r*

struct classes {
    std::uint8_t c[256];
};

constexpr classes make_classes(bool file) {
    classes t{};
    t.c[static_cast<unsigned char>(' ')] = c_blank;
    t.c[static_cast<unsigned char>('\t')] = c_blank;
    t.c[static_cast<unsigned char>('\n')] = c_blank;
    if (file) t.c[static_cast<unsigned char>('\r')] = c_cr;
    t.c[static_cast<unsigned char>(',')] = c_separator | c_comma;
    t.c[static_cast<unsigned char>('/')] = c_separator;
    t.c[static_cast<unsigned char>(')')] = c_close;
    t.c[static_cast<unsigned char>('*')] = c_star;
    t.c[0] = c_nul;
    return t;
}

inline constexpr classes file_classes = make_classes(true);
inline constexpr classes line_classes = make_classes(false);

// How a read ends at the end of a record with a target still to fill.
enum class at_record_end : std::uint8_t {
    read_on,     // the next record of the file (none: end of file)
    source_end,  // the end of the source: an in-memory line, one word
    incomplete,  // raises record_incomplete: the values must come from one record, every one given
};

struct record_incomplete {};

// Scan state of one read.
struct scanner {
    const std::uint8_t* cls;
    input_file* in;  // the unit read from, or named by failures; null for an in-memory line
    int unit;
    at_record_end ending = at_record_end::read_on;
    std::string_view rec;
    std::size_t pos = 0;
    unsigned serial = 0;       // records taken so far by this read
    std::size_t value_at = 0;  // where the value being read began
    unsigned value_serial = 0;  // on which record
    char quote = '\0';          // the mark of the quoted value being read, if any
    std::size_t text_len = 0;  // the quoted value in text
    char text[max_text];       // left uninitialized: filled only by quoted values

    scanner(const classes& c, input_file* f, int u) : cls(c.c), in(f), unit(u) {}

    [[noreturn]] void fail(int number, io_failure::fault why = io_failure::fault::none) const;
    bool next() {
        if (ending != at_record_end::read_on) {
            if (ending == at_record_end::incomplete) throw record_incomplete{};
            return false;
        }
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
            while (pos < rec.size() && is(pos, c_space)) ++pos;
            if (pos < rec.size()) return true;
            if (!next()) return false;
        }
    }
    // Null values for these targets: nothing assigned. A read whose values must
    // all be given takes them only for flags.
    void null_values(std::span<const target> t) const {
        if (ending != at_record_end::incomplete) return;
        for (const target& x : t)
            if (x.k != target::kind::flag) throw record_incomplete{};
    }
    void append(const char* p, std::size_t n) {
        if (n > max_text - text_len) fail(syntax_error);
        if (n > 0) std::memcpy(text + text_len, p, n);
        text_len += n;
    }
};

inline void assign_text(const target& t, const char* p, std::size_t n) {
    char* d = static_cast<char*>(t.p);
    std::size_t k = std::min(n, t.len);
    if (k > 0) std::memcpy(d, p, k);
    if (t.len > k) std::memset(d + k, ' ', t.len - k);
}

inline void store_real(const target& t, double v) { *static_cast<double*>(t.p) = v; }
inline void store_int(const target& t, std::int32_t v) { *static_cast<std::int32_t*>(t.p) = v; }

// The values of the targets from the scan position on (scanner.cpp).
void scan(scanner& s, std::span<const target> targets);

// Plain values for real and flag targets from the scan position on, as many as
// follow each other on this record with blanks between; returns how many. The
// position ends at the first value that is not plain, or at the record end
// (plain_decimal.cpp).
std::size_t plain_run(scanner& s, const target* t, std::size_t n);

// A record [p, end) that holds, after blanks, three plain reals (and then three
// plain flags): the end of the last value, and the values stored, when
// plain_run would take them all there (plain_decimal.cpp); else null. A value
// may be stored before a null.
const char* plain_row3(const std::uint8_t* cls, const char* p, const char* end, double* r);
const char* plain_row3_flags3(const std::uint8_t* cls, const char* p, const char* end, double* r, std::int32_t* f);

// One plain real at p (p < end) as plain_run takes it, ending at end or before
// a blank, separator or closing parenthesis of the classes: its end, with the
// value in v; null when it is not plain or not finite (the full conversion decides).
const char* plain_decimal(const std::uint8_t* cls, const char* p, const char* end, double& v);

}  // namespace textio

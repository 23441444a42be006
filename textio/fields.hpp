// Fixed-format field writing: a write turns a layout of field forms (each
// carrying its item) into whole records.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace textio {

struct field {
    enum class form : std::uint8_t {
        text_literal, char_natural, char_width, int_width, int_minimal,
        fixed_width, skip_columns, record_end
    };
    form f;
    int w = 0;  // width (char_width, int_width, fixed_width) or count (skip_columns)
    int d = 0;  // decimals (fixed_width)
    std::string_view text{};
    std::int32_t i = 0;
    double x = 0.0;
};

constexpr field text_literal(std::string_view t) { return {field::form::text_literal, 0, 0, t}; }
constexpr field char_natural(std::string_view item) { return {field::form::char_natural, 0, 0, item}; }
constexpr field char_width(int w, std::string_view item) { return {field::form::char_width, w, 0, item}; }
constexpr field int_width(int w, std::int32_t v) { return {field::form::int_width, w, 0, {}, v}; }
constexpr field int_minimal(std::int32_t v) { return {field::form::int_minimal, 0, 0, {}, v}; }
constexpr field fixed_width(int w, int d, double v) { return {field::form::fixed_width, w, d, {}, 0, v}; }
constexpr field fixed_default(double v) { return {field::form::fixed_width, 25, 16, {}, 0, v}; }
constexpr field skip_columns(int n) { return {field::form::skip_columns, n}; }
constexpr field record_end() { return {field::form::record_end}; }

// Runs the layout once and appends the records it makes to the unit.
void write(int unit, std::initializer_list<field> layout);

// The record of write(unit, {fixed_default(values[0]), ..., char_natural(tail)}),
// for the many rows of one shape a structure file has.
void write_fixed_row(int unit, std::span<const double> values, std::string_view tail);

// The tails of consecutive rows, rendered: row r's tail is text[start, ends[r])
// with start ends[r - 1] (0 for the first row); none is longer than `widest`.
struct row_tails {
    const char* text;
    const std::size_t* ends;
    std::size_t widest;
};

// The records write_fixed_row(unit, {values + r * per_row, per_row}, tail of r)
// for r = 0 .. rows - 1, formatted straight into the output buffer.
void write_fixed_rows(int unit, std::size_t rows, const double* values, std::size_t per_row, const row_tails& tails);

}  // namespace textio

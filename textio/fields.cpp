// Running a layout: each form writes at the current column; a record holds the
// columns up to the rightmost one reached by a text or data form.
#include "textio/fields.hpp"

#include <cstring>

#include "textio/connections.hpp"
#include "textio/fixed_digits.hpp"
#include "textio/fixed_point.hpp"

namespace textio {

namespace {

// The record being built. It lives in a stack buffer; only a record longer
// than that (an unusually long text item) moves to the heap.
class record_builder {
public:
    record_builder() = default;
    record_builder(const record_builder&) = delete;
    record_builder& operator=(const record_builder&) = delete;

    // Room for n characters at the current column, the columns skipped since
    // the last written one made blank. The caller writes exactly n characters.
    [[gnu::always_inline]] char* place(std::size_t n) {
        std::size_t need = column_ + n;
        if (need > capacity_) [[unlikely]] grow(need);
        if (column_ > end_) [[unlikely]] std::memset(data_ + end_, ' ', column_ - end_);
        char* at = data_ + column_;
        column_ = need;
        end_ = need;
        return at;
    }
    void skip(std::size_t n) { column_ += n; }
    std::string_view text() const { return {data_, end_}; }
    void restart() { column_ = end_ = 0; }

private:
    [[gnu::noinline]] void grow(std::size_t need) {
        std::size_t cap = capacity_ * 2 > need ? capacity_ * 2 : need;
        if (heap_.empty()) {
            heap_.assign(data_, end_);
        }
        heap_.resize(cap);
        data_ = heap_.data();
        capacity_ = cap;
    }

    char stack_[512];
    std::string heap_;
    char* data_ = stack_;
    std::size_t capacity_ = sizeof stack_;
    std::size_t column_ = 0;  // next column, 0-based
    std::size_t end_ = 0;     // columns written so far
};

std::size_t count(int n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

// Sign and decimal digits of v, no blanks; returns the length (at most 11).
int int_text(char* out, std::int32_t v) {
    char rev[10];
    int n = 0;
    // Magnitude in 64 bits so the most negative value is written in full.
    std::int64_t wide = v;
    std::uint64_t mag = static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
    do {
        rev[n++] = static_cast<char>('0' + mag % 10);
        mag /= 10;
    } while (mag != 0);
    int len = 0;
    if (v < 0) out[len++] = '-';
    while (n > 0) out[len++] = rev[--n];
    return len;
}

// The w characters of char_width(w, text): right-justified, or the first w.
void put_char_width(char* at, const field& f) {
    std::size_t w = count(f.w);
    std::size_t n = f.text.size();
    if (n < w) {
        std::memset(at, ' ', w - n);
        if (n != 0) std::memcpy(at + (w - n), f.text.data(), n);
    } else if (w != 0) {
        std::memcpy(at, f.text.data(), w);
    }
}

[[gnu::always_inline]] inline void put_field(record_builder& rec, const field& f) {
    switch (f.f) {
        case field::form::text_literal:
        case field::form::char_natural: {
            char* at = rec.place(f.text.size());
            if (!f.text.empty()) std::memcpy(at, f.text.data(), f.text.size());
            break;
        }
        case field::form::char_width: put_char_width(rec.place(count(f.w)), f); break;
        case field::form::int_width: {
            char text[11];
            std::size_t len = static_cast<std::size_t>(int_text(text, f.i));
            std::size_t w = count(f.w);
            char* at = rec.place(w);
            if (len > w) {
                std::memset(at, '*', w);
            } else {
                std::memset(at, ' ', w - len);
                std::memcpy(at + (w - len), text, len);
            }
            break;
        }
        case field::form::int_minimal: {
            char text[11];
            std::size_t len = static_cast<std::size_t>(int_text(text, f.i));
            std::memcpy(rec.place(len), text, len);
            break;
        }
        case field::form::fixed_width: put_fixed(rec.place(count(f.w)), f.x, f.w, f.d); break;
        case field::form::skip_columns: rec.skip(count(f.w)); break;
        case field::form::record_end: break;  // handled by the caller
    }
}

// Runs the layout once, handing each completed record to done(text).
template <class Done>
void run_layout(std::initializer_list<field> layout, Done&& done) {
    record_builder rec;
    for (const field& f : layout) {
        if (f.f == field::form::record_end) {
            done(rec.text());
            rec.restart();
        } else {
            put_field(rec, f);
        }
    }
    done(rec.text());
}

// A layout of texts, fixed-width characters and reals alone makes one record
// of the fields side by side; its width, or 0 for any other layout.
std::size_t plain_width(std::initializer_list<field> layout) {
    std::size_t width = 0;
    for (const field& f : layout) {
        switch (f.f) {
            case field::form::text_literal:
            case field::form::char_natural: width += f.text.size(); break;
            case field::form::char_width:
            case field::form::fixed_width: width += count(f.w); break;
            default: return 0;
        }
    }
    return width;
}

}  // namespace

void write(int unit, std::initializer_list<field> layout) {
    // A plain record goes straight into the unit's buffer, field by field, the
    // same characters as the builder gives (bench_fields write_atom_record:
    // 75 ns against 91 through the builder).
    if (const std::size_t width = plain_width(layout); width > 0) {
        if (char* at = record_room(unit, width)) {
            for (const field& f : layout) {
                if (f.f == field::form::fixed_width) {
                    at = put_fixed(at, f.x, f.w, f.d);
                } else if (f.f == field::form::char_width) {
                    put_char_width(at, f);
                    at += count(f.w);
                } else {
                    if (!f.text.empty()) std::memcpy(at, f.text.data(), f.text.size());
                    at += f.text.size();
                }
            }
            end_record(width);
            return;
        }
    }
    run_layout(layout, [unit](std::string_view record) { put_record(unit, record); });
}

void write_fixed_row(int unit, std::span<const double> values, std::string_view tail) {
    const std::size_t end = tail.size();
    write_fixed_rows(unit, 1, values.data(), values.size(), {tail.data(), &end, end});
}

void write_fixed_rows(int unit, std::size_t rows, const double* values, std::size_t per_row, const row_tails& tails) {
    const std::size_t widest = 25 * per_row + tails.widest + 1;
    // Rows [from, to) into consecutive records at out; returns the end.
    auto format = [&](std::size_t from, std::size_t to, char* out) {
        for (std::size_t r = from; r < to; ++r) {
            const double* v = values + r * per_row;
            for (std::size_t k = 0; k < per_row; ++k) out = put_fixed(out, v[k], 25, 16);
            const std::size_t start = r == 0 ? 0 : tails.ends[r - 1];
            const std::size_t n = tails.ends[r] - start;
            if (n != 0) std::memcpy(out, tails.text + start, n);
            out += n;
            *out++ = '\n';
        }
        return out;
    };
    std::size_t r = 0;
    while (r < rows) {
        // As many records as the output buffer takes at their widest, formatted straight into it.
        std::size_t fit = 0;
        char* at = records_room(unit, widest, rows - r, fit);
        if (at == nullptr || fit == 0) {
            // The first record of the unit, a refused write or a record longer
            // than the buffer: one at a time, as write_fixed_row would.
            record_builder rec;
            char* start = rec.place(widest);
            const std::size_t n = static_cast<std::size_t>(format(r, r + 1, start) - start);
            put_record(unit, rec.text().substr(0, n - 1));
            ++r;
            continue;
        }
        end_records(static_cast<std::size_t>(format(r, r + fit, at) - at));
        r += fit;
    }
}

}  // namespace textio

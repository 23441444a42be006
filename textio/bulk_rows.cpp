// Position records in bulk: runs of records that each hold a row of plain
// values, read straight from the held block without a scan per value.
#include "textio/freeformat.hpp"

#include <cstring>

#include "textio/connections.hpp"
#include "textio/scanner.hpp"

namespace textio {

namespace {

struct row_layout {
    std::size_t reals, flags;
    double* real_out;
    std::int32_t* flag_out;
};

struct rows_read {
    std::size_t done = 0;      // records read
    std::size_t bytes = 0;     // their bytes, line feeds included
    bool blocked = false;      // stopped at a record that is not plain
};

// Row `row` of the layout from the record [p, end) by the general plain run:
// the end of its values, or null.
const char* general_row(const row_layout& l, std::size_t row, const char* p, const char* end) {
    scanner s(file_classes, nullptr, 0);
    const std::size_t n = l.reals + l.flags;
    target t[8];
    for (std::size_t k = 0; k < l.reals; ++k) t[k] = real_target(l.real_out[row * l.reals + k]);
    for (std::size_t k = 0; k < l.flags; ++k) t[l.reals + k] = flag_target(l.flag_out[row * l.flags + k]);
    s.rec = std::string_view(p, static_cast<std::size_t>(end - p));
    s.pos = 0;
    while (s.pos < s.rec.size() && s.is(s.pos, c_space)) ++s.pos;
    if (s.pos == s.rec.size() || plain_run(s, t, n) != n) return nullptr;
    return p + s.pos;
}

// The records of the held text as plain rows from row `first` on, at most
// `most`, until one is not: after its blanks the record must give every value
// of the row in a plain form, as the first step of scan would take them; the
// rest of the record is passed over, as there. `row(r, p, end)` reads one and
// gives the end of its values, or null.
template <class Row>
rows_read read_rows(std::string_view held, std::size_t first, std::size_t most, std::string_view* rests, Row&& row) {
    const char* p = held.data();
    const char* const last = p + held.size();
    rows_read r;
    for (; r.done < most && p < last; ++r.done) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(last - p)));
        const char* end = lf;
        while (end > p && end[-1] == '\r') --end;  // as next_record drops them
        const char* values_end = row(first + r.done, p, end);
        if (values_end == nullptr) {
            r.blocked = true;
            break;
        }
        if (rests != nullptr) rests[r.done] = std::string_view(values_end, static_cast<std::size_t>(end - values_end));
        p = lf + 1;
    }
    r.bytes = static_cast<std::size_t>(p - held.data());
    return r;
}

// The rows of the layout's shape from the held text.
rows_read read_layout_rows(std::string_view held, std::size_t first, std::size_t most, const row_layout& l,
                           std::string_view* rests) {
    // bench_freeformat: Cartesian rows with flags 1.04x faster (5.74 ms against 5.99) than by plain_run
    if (l.reals == 3 && l.flags == 0)
        return read_rows(held, first, most, rests, [&l](std::size_t row, const char* p, const char* end) {
            return plain_row3(file_classes.c, p, end, l.real_out + 3 * row);
        });
    if (l.reals == 3 && l.flags == 3)
        return read_rows(held, first, most, rests, [&l](std::size_t row, const char* p, const char* end) {
            return plain_row3_flags3(file_classes.c, p, end, l.real_out + 3 * row, l.flag_out + 3 * row);
        });
    return read_rows(held, first, most, rests, [&l](std::size_t row, const char* p, const char* end) {
        return general_row(l, row, p, end);
    });
}

}  // namespace

std::size_t read_plain_rows(int unit, std::size_t rows, std::size_t reals, double* real_out, std::size_t flags,
                            std::int32_t* flag_out, std::string_view* rests) {
    if (reals + flags == 0 || reals + flags > 8) return 0;
    input_file& in = input_unit(unit);
    const row_layout layout{reals, flags, real_out, flag_out};
    // bench_freeformat: Cartesian rows with flags 1.14x faster than one read_values each
    std::size_t total = 0;
    while (total < rows) {
        const std::string_view held = held_records(in);
        if (held.empty()) break;
        const rows_read r = read_layout_rows(held, total, rows - total, layout, rests != nullptr ? rests + total : nullptr);
        total += r.done;
        pass_held(in, r.bytes, r.done);
        // The rests point into the held text: no other is read.
        if (r.blocked || rests != nullptr) break;
    }
    return total;
}

}  // namespace textio

// POSCAR records: the head built record by record, the atom records formatted
// in bulk straight into the unit's output buffer.
#include "mod_poscar/poscar_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "textio/connections.hpp"
#include "textio/shortest_decimal.hpp"

namespace mod_poscar {

namespace {

constexpr std::size_t number_field = 22;
constexpr std::size_t word_field = 5;

// The text right-aligned in a field of w, or after one blank when it would
// fill the field (it must stay apart from the text before it); returns the end.
char* put_in_field(char* out, const char* text, std::size_t n, std::size_t w) {
    const std::size_t blanks = n < w ? w - n : 1;
    std::memset(out, ' ', blanks);
    std::memcpy(out + blanks, text, n);
    return out + blanks + n;
}

// The number right-aligned in its field. Written after blanks in a scratch
// area, so that the field is one copy of fixed size (no library call with a
// length that changes from number to number: 10^5 atoms as POSCAR in 93.8 M
// instructions against 99.2 M, callgrind).
char* put_number(char* out, double v) {
    char area[2 * textio::shortest_most];
    std::memset(area, ' ', sizeof area);
    char* text = area + textio::shortest_most;
    const std::size_t n = textio::put_shortest(text, v);
    if (n >= number_field) return put_in_field(out, text, n, number_field);
    std::memcpy(out, text + n - number_field, number_field);
    return out + number_field;
}

// The longest atom record, its line feed included: three numbers, each after
// at least one blank, and three flags.
constexpr std::size_t atom_record_most = 3 * (textio::shortest_most + 1) + 9 + 1;

// Atom a's record and line feed at out; returns the end.
char* put_atom(char* out, const poscar_text& p, std::size_t a) {
    const double* x = p.positions.data() + 3 * a;
    out = put_number(out, x[0]);
    out = put_number(out, x[1]);
    out = put_number(out, x[2]);
    if (p.selective) {
        const std::uint8_t* m = p.moves.data() + 3 * a;
        for (int k = 0; k < 3; ++k) {
            std::memcpy(out, m[k] != 0 ? "  T" : "  F", 3);
            out += 3;
        }
    }
    *out++ = '\n';
    return out;
}

std::string count_text(std::int32_t n) {
    char text[12];
    return {text, std::to_chars(text, text + sizeof text, n).ptr};
}

// A label or count right-aligned in its field, or after one blank.
void put_word(std::string& line, std::string_view w) {
    line.append(w.size() < word_field ? word_field - w.size() : 1, ' ').append(w);
}

void write_head(int unit, const poscar_text& p) {
    std::string line;
    for (std::size_t s = 0; s < p.labels.size(); ++s) {
        if (s > 0) line += ' ';
        line += p.labels[s];
        line += count_text(p.counts[s]);
    }
    textio::put_record(unit, line);
    line.assign("  ").append(p.scale);
    textio::put_record(unit, line);
    for (const auto& v : p.vectors) {
        char text[3 * (textio::shortest_most + 1)];
        char* end = text;
        for (double x : v) end = put_number(end, x);
        textio::put_record(unit, {text, static_cast<std::size_t>(end - text)});
    }
    line.clear();
    for (const std::string& label : p.labels) put_word(line, label);
    textio::put_record(unit, line);
    line.clear();
    for (const std::int32_t n : p.counts) put_word(line, count_text(n));
    textio::put_record(unit, line);
    if (p.selective) textio::put_record(unit, "Selective dynamics");
    textio::put_record(unit, p.cartesian ? "Cartesian" : "Direct");
}

}  // namespace

void write_poscar(int unit, const poscar_text& p) {
    write_head(unit, p);
    const std::size_t atoms = p.positions.size() / 3;
    // As many atom records as the output buffer takes at their longest,
    // formatted straight into it: no record is built and copied on its own
    // (bench_poscar_writer, 10^6 atoms: 139.5 ms against 142.1 one record at
    // a time, 145.4 against 146.1 with selective dynamics; the numbers' text
    // through std::to_chars is nearly all of it).
    for (std::size_t a = 0; a < atoms;) {
        std::size_t fit = 0;
        char* at = textio::records_room(unit, atom_record_most, atoms - a, fit);
        if (at == nullptr || fit == 0) {
            // The unit's first record or a refused write: through put_record.
            char record[atom_record_most];
            const std::size_t n = static_cast<std::size_t>(put_atom(record, p, a) - record);
            textio::put_record(unit, {record, n - 1});
            ++a;
            continue;
        }
        char* out = at;
        for (const std::size_t end = a + fit; a < end; ++a) out = put_atom(out, p, a);
        textio::end_records(static_cast<std::size_t>(out - at));
    }
}

}  // namespace mod_poscar

// The line that says where a read of the input failed, with its texts.
#include "mod_poscar/where_line.hpp"

#include <initializer_list>

#include "textio/stops.hpp"

namespace mod_poscar {

namespace {

// Every text of the line; %d is an integer, %s a text, filled in order.
namespace texts {
// The closing blank is part of the head: where_without_name cuts off exactly this text, so what
// remains starts at "line".
constexpr std::string_view head = "velkorin: %s ";
constexpr std::string_view body = "line %d, %s: %s";

constexpr std::string_view title = "the title";
constexpr std::string_view scale = "the scale";
constexpr std::string_view lattice_vector = "lattice vector %d";
constexpr std::string_view names_or_counts = "the species names or atom counts";
constexpr std::string_view names = "the species names";
constexpr std::string_view counts = "the atom counts";
constexpr std::string_view mode = "the coordinate mode";
constexpr std::string_view position = "the position of atom %d of %d";

constexpr std::string_view file_empty = "the file is empty";
constexpr std::string_view file_ends = "the file ends after line %d";
// The first number is the atom being read less one, the second the sum of the counts.
constexpr std::string_view positions_missing = "found %d position records, the counts ask for %d atoms";
constexpr std::string_view line_short = "the line holds fewer values than needed";
constexpr std::string_view malformed = "cannot read '%s' as %s";
constexpr std::string_view not_finite = "'%s' is not a finite number";
constexpr std::string_view fraction = "'%s' is not a number (a fraction?)";
constexpr std::string_view not_a_flag = "'%s' is not a flag (T or F)";
constexpr std::string_view out_of_range = "'%s' is out of range for %s";
// No quote marks stand around the first %s, because the value brings its own opening quote.
constexpr std::string_view quoted = "cannot take the quoted %s as %s";
// The bound is spelled out here rather than taken from a constant, so this text has to change
// along with it.
constexpr std::string_view too_long = "the line is longer than 64 MiB";

constexpr std::string_view a_number = "a number";
constexpr std::string_view a_name_or_count = "a species name or an atom count";
constexpr std::string_view a_name = "a species name";
constexpr std::string_view a_count = "an atom count";
constexpr std::string_view a_coordinate = "a coordinate";
constexpr std::string_view a_coordinate_or_flag = "a coordinate or flag";
constexpr std::string_view a_value = "a value";
}  // namespace texts

// The texts take the form of the refusal texts: %d an integer, %s a text.
using textio::filled;

// Only a vector and a position use r.k, and only a position uses atoms; for the other items both
// are ignored.
std::string item_text(const reading& r, std::int64_t atoms) {
    switch (r.what) {
        case item::title: return std::string(texts::title);
        case item::scale: return std::string(texts::scale);
        case item::lattice_vector: return filled(texts::lattice_vector, {r.k});
        case item::names_or_counts: return std::string(texts::names_or_counts);
        case item::names: return std::string(texts::names);
        case item::counts: return std::string(texts::counts);
        case item::mode: return std::string(texts::mode);
        case item::position: return filled(texts::position, {r.k, atoms});
    }
    // Reached only when r.what holds a value that is none of the enumerators.
    return {};
}

// Gives the noun that ends the malformed, quoted and out-of-range texts. The flags matter only for
// a position, where the failing word may be a T or F instead of a number.
std::string_view kind_text(item what, bool flags) {
    switch (what) {
        case item::scale:
        case item::lattice_vector: return texts::a_number;
        case item::names_or_counts: return texts::a_name_or_count;
        case item::names: return texts::a_name;
        case item::counts: return texts::a_count;
        case item::position: return flags ? texts::a_coordinate_or_flag : texts::a_coordinate;
        default: return texts::a_value;
    }
}

// The value as the line shows it: without the blanks that pad a held line, a
// carriage return as \r and other control characters as ?.
std::string shown(std::string_view v) {
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    // Only blanks were trimmed, so a tab at the end stays and shows as ?, and a carriage return
    // before the padding still shows as \r.
    std::string out;
    for (char c : v) {
        if (c == '\r') {
            out += "\\r";
        } else {
            // The cast keeps bytes from 0x80 up from comparing as negative where char is signed;
            // they pass unchanged, so UTF-8 text stays readable.
            out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
        }
    }
    return out;
}

// Chooses by failure number first, then by unit, item or cause. The order of the end-of-file tests
// matters, since each one assumes that those before it did not apply.
std::string what_text(std::uint64_t line, const reading& r, const textio::io_failure& f, std::int64_t atoms,
                      bool flags) {
    const std::string_view kind = kind_text(r.what, flags);
    switch (f.number) {
        case textio::end_of_file:
            // A held line read in memory ran out of values: the file itself may go on, so this
            // must come before the texts about its end.
            if (f.unit == textio::unit_internal) return std::string(texts::line_short);
            // Failing at atom 5 of 8 gives "found 4 position records, the counts ask for 8 atoms".
            if (r.what == item::position) return filled(texts::positions_missing, {r.k - 1, atoms});
            if (line <= 1) return std::string(texts::file_empty);
            return filled(texts::file_ends, {static_cast<long long>(line - 1)});
        case textio::syntax_error:
            switch (f.why) {
                case textio::io_failure::fault::not_finite: return filled(texts::not_finite, {std::string_view(shown(f.value))});
                case textio::io_failure::fault::fraction: return filled(texts::fraction, {std::string_view(shown(f.value))});
                case textio::io_failure::fault::not_a_flag: return filled(texts::not_a_flag, {std::string_view(shown(f.value))});
                // Leaves only the inner switch, and the general "cannot read" text below is used.
                case textio::io_failure::fault::none: break;
            }
            return filled(texts::malformed, {std::string_view(shown(f.value)), kind});
        case textio::conversion_error:
            // The emptiness test guards the look at the first character.
            if (!f.value.empty() && (f.value[0] == '\'' || f.value[0] == '"'))
                return filled(texts::quoted, {std::string_view(shown(f.value)), kind});
            return filled(texts::out_of_range, {std::string_view(shown(f.value)), kind});
        // Every other number gets this text, which is true only of failures that says_where lets
        // through.
        default: return std::string(texts::too_long);
    }
}

}  // namespace

bool says_where(const textio::io_failure& f, int input_unit) {
    switch (f.number) {
        case textio::end_of_file:
        case textio::syntax_error:
        case textio::conversion_error: return f.unit == input_unit || f.unit == textio::unit_internal;
        // Running out of memory counts only on the input's own unit, where it means a record over
        // the bound; a held line read in memory does not qualify.
        case textio::out_of_memory: return f.unit == input_unit;
        default: return false;
    }
}

std::string where_without_name(std::string_view line, std::string_view name) {
    const std::string head = filled(texts::head, {name});
    // An empty result also comes from a line that is the head alone, so the two cases cannot be
    // told apart.
    return line.starts_with(head) ? std::string(line.substr(head.size())) : std::string();
}

std::string where_line(std::string_view name, std::uint64_t line, const reading& r, const textio::io_failure& f,
                       std::int64_t atoms, bool flags) {
    // Both strings are named locals because the views passed to filled below must outlive the
    // call; the local item hides the enum of that name from here on.
    const std::string item = item_text(r, atoms), what = what_text(line, r, f, atoms, flags);
    return filled(texts::head, {name}) + filled(texts::body, {line, std::string_view(item), std::string_view(what)});
}

}  // namespace mod_poscar

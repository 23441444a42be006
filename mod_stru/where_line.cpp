// The line that says where a read of a STRU failed, with its texts.
#include "mod_stru/where_line.hpp"

#include "textio/io_failure.hpp"
#include "textio/stops.hpp"

namespace mod_stru {

namespace {

// Every text of the line; %d is an integer, %s a text, filled in order.
namespace texts {
// Takes the input's name, the line and the item text, in that order; what went wrong is appended
// after it.
constexpr std::string_view head = "velkorin: %s line %d, %s: ";
constexpr std::string_view outside = "the lines before the first section";
constexpr std::string_view section = "the section %s";
constexpr std::string_view species_line = "the mass of species %s";
constexpr std::string_view lattice_constant = "the lattice constant";
constexpr std::string_view lattice_vector = "lattice vector %d";
constexpr std::string_view mode = "the coordinate mode";
constexpr std::string_view label = "the label of block %d";
constexpr std::string_view magnetism = "the magnetism of species %s";
constexpr std::string_view count = "the count of species %s";
constexpr std::string_view atom = "atom %d of %d of species %s";

constexpr std::string_view out_of_range = "'%s' is out of range for %s";
constexpr std::string_view too_long = "the line is longer than 64 MiB";
constexpr std::string_view a_number = "a number";
constexpr std::string_view a_count = "an atom count";
}  // namespace texts

using textio::filled;

// A label or word as the line shows it: its first bytes, control characters as ?.
std::string shown(std::string_view v) {
    std::string out;
    // The cast matters where char is signed: bytes from 0x80 up would be negative, pass the test
    // for control characters and turn into question marks.
    for (char c : v.substr(0, textio::failed_value_bytes))
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return out;
}

// Turns the reader's current item into words. Which of k, n and text are used depends on r.what,
// so whoever sets a reading must fill the ones its item needs.
std::string item_text(const reading& r) {
    const std::string text = shown(r.text);
    switch (r.what) {
        case item::outside: return std::string(texts::outside);
        case item::section: return filled(texts::section, {text});
        case item::species_line: return filled(texts::species_line, {text});
        case item::lattice_constant: return std::string(texts::lattice_constant);
        case item::lattice_vector: return filled(texts::lattice_vector, {r.k});
        case item::mode: return std::string(texts::mode);
        case item::label: return filled(texts::label, {r.k});
        case item::magnetism: return filled(texts::magnetism, {text});
        case item::count: return filled(texts::count, {text});
        // Arguments follow the order of the markers: k = 3, n = 8 and text Si give `atom 3 of 8 of
        // species Si`.
        case item::atom: return filled(texts::atom, {r.k, r.n, text});
    }
    // Reached only by a value outside the enum, since the switch has a case for each item.
    return {};
}

std::string head(std::string_view name, std::uint64_t line, const reading& r) {
    return filled(texts::head, {name, line, item_text(r)});
}

}  // namespace

std::string out_of_range_line(std::string_view name, std::uint64_t line, const reading& r, std::string_view word) {
    // Only the count item is read as an integer count; the others report a number.
    const std::string_view kind = r.what == item::count ? texts::a_count : texts::a_number;
    // The word goes through `shown`, so a very long one is cut: 1e400 in a mass gives `'1e400' is
    // out of range for a number`.
    return head(name, line, r) + filled(texts::out_of_range, {shown(word), kind});
}

std::string too_long_line(std::string_view name, std::uint64_t line, const reading& r) {
    return head(name, line, r) + std::string(texts::too_long);
}

}  // namespace mod_stru

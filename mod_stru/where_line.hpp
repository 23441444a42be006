// The line that ends the diagnostic of a failed read of a STRU: which line of
// it, which item, and what went wrong.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace mod_stru {

// What the reader is at, for the line that says where a read failed.
enum class item : std::uint8_t {
    outside,           // before the first section
    section,           // a section passed over; text: its keyword
    species_line,      // text: the label
    lattice_constant,
    lattice_vector,    // k: the vector
    mode,
    label,             // k: the block, from 1
    magnetism,         // text: the label
    count,             // text: the label
    atom,              // k of n, text: the label
};

struct reading {
    item what = item::outside;
    std::int64_t k = 0, n = 0;
    std::string_view text;
};

// "velkorin: NAME line L, ITEM: 'WORD' is out of range for KIND" (KIND a number,
// or an atom count for a count).
std::string out_of_range_line(std::string_view name, std::uint64_t line, const reading& r, std::string_view word);

// "velkorin: NAME line L, ITEM: the line is longer than 64 MiB".
std::string too_long_line(std::string_view name, std::uint64_t line, const reading& r);

}  // namespace mod_stru

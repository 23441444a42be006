// The line that ends the diagnostic of a failed read of the input: which line
// of it, which item of the layout, and what went wrong, in plain words.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "textio/io_failure.hpp"

namespace mod_poscar {

// The item of the layout being read.
enum class item : std::uint8_t {
    title,
    scale,
    lattice_vector,   // k: the vector, from 1
    names_or_counts,  // the record after the lattice, before it is known which
    names,
    counts,
    mode,
    position,  // k: the atom, from 1
};

struct reading {
    item what = item::title;
    std::int64_t k = 0;
};

// Whether the failure gets the line: 24, 59 and 64 of a read of the input (its
// unit, or a held line read in memory), and 41 from a record over the bound.
bool says_where(const textio::io_failure& f, int input_unit);

// "velkorin: NAME line L, ITEM: WHAT". `line` is the line of the record (for a
// held line, of its first record); `atoms` and `flags` describe the positions
// (their count, and whether they carry selective-dynamics flags).
std::string where_line(std::string_view name, std::uint64_t line, const reading& r, const textio::io_failure& f,
                       std::int64_t atoms, bool flags);

// The line without its head that names the input ("line L, ITEM: WHAT"), for
// a caller that names the input itself; empty when it is not such a line.
std::string where_without_name(std::string_view line, std::string_view name);

}  // namespace mod_poscar

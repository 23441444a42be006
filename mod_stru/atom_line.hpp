// The line of one atom: three coordinates, then move flags (bare or after m)
// and the other atom keywords with their numbers, in any order.
#pragma once
#include <cstdint>
#include <string_view>

#include "mod_stru/line_reader.hpp"
#include "mod_stru/stru_file.hpp"

namespace mod_stru {

// The common form, taken without the word rules: three plain numbers, then
// nothing, `m F F F` or `F F F` with F a 0 or 1, blanks between them and
// around. False for any other record (its values then undefined), which
// read_atom_line takes.
bool plain_atom_line(std::string_view record, double* position, std::uint8_t* moves);

// The line as velkorin writes it, in columns: three numbers of 25 columns with
// 16 decimals (at most 1843 before the point), then `  m  F  F  F`. Gives
// what plain_atom_line gives for it; false for any other record (its values
// then undefined).
bool written_atom_line(std::string_view record, double* position, std::uint8_t* moves);

// The current line of the reader (its comment cut) as the line of atom `atom`
// (over all blocks, from 0): the position and flags into the tables, the
// extras appended to out's lists. Refuses a line that does not hold together;
// a number out of range is read failure 64.
void read_atom_line(const line_reader& r, std::uint64_t atom, double* position, std::uint8_t* moves, stru_file& out);

}  // namespace mod_stru

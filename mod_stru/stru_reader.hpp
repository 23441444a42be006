// The reader of STRU: what the file holds, checked, or the run ends.
#pragma once
#include "mod_stru/stru_file.hpp"
#include "textio/source.hpp"

namespace mod_stru {

// The unit the input is connected as while it is read; diagnostics quote it.
inline constexpr int unit_stru_input = 2;

// Reads the whole file (read_stru(textio::file_source("STRU"))). Returns only
// a file that holds together, whose lattice is a cell, that has atoms and no
// two that overlap; otherwise raises a refusal (mod_stru/refusals.hpp) or an
// io_failure (64 for a number out of range, with the line that says where). A
// file that does not exist is refused (status 1) with a line that names it.
stru_file read_stru(const textio::source& input);

}  // namespace mod_stru

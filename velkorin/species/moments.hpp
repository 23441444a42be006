// Starting magnetic moments: the list syntax of --magmom and INCAR's MAGMOM
// (`2*1.0 -1.0 0`), and the text each value is written with.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "mod_stru/atom_tails.hpp"
#include "velkorin/species/species_options.hpp"

namespace velkorin {

// Reads a list of values separated by blanks or tabs, each `VALUE` or `N*VALUE`
// (N from 1, the value repeated N times); a value is a finite decimal number,
// a leading + allowed. Appends the runs in order and adds their values to
// count; false, with nothing appended, when the list is empty or one item is
// not of that form.
bool parse_moments(std::string_view list, std::vector<moment_run>& runs, std::uint64_t& count);

// The text each value is written with (the writer's).
using mod_stru::put_shortest;
using mod_stru::shortest_max;

}  // namespace velkorin

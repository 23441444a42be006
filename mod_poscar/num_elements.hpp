// Counting the numeric fields of a text line (the number of species on the
// counts line).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crystal/crystal.hpp"

namespace mod_poscar {

// count = the number of maximal runs of digits and full stops among the first n
// characters of text that are followed, within those n, by another character.
// The caller guarantees text holds n characters. LAST_INT is set while the last
// character scanned was numeric; it carries a field that reaches the end of one
// scan into the next call with the same LAST_INT. n <= 0 gives 0 and leaves
// LAST_INT as it was.
void num_elements(std::string_view text, std::ptrdiff_t n, std::int32_t& count, std::int32_t& LAST_INT);

}  // namespace mod_poscar

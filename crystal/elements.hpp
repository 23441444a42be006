// The element table: symbol and atomic mass of each element, H to Og; the masses
// are decimal texts (behind --mass auto), written into STRU exactly as they stand.
#pragma once
#include <span>
#include <string_view>

namespace mod_crystal {

struct atomic_mass {
    std::string_view symbol;  // exact case: "Fe"
    std::string_view mass;    // decimal text, in daltons
};

// The whole table in order of atomic number (element Z at Z - 1).
std::span<const atomic_mass> atomic_masses();

// Whether the text is an element symbol (exact case, no padding).
bool is_element_symbol(std::string_view symbol);

// The mass text of an element symbol (exact case, no padding), or empty when the
// text is not an element symbol.
std::string_view standard_mass(std::string_view symbol);

}  // namespace mod_crystal

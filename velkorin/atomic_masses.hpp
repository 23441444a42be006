// The embedded table of atomic masses behind --mass auto: one decimal text per
// element, H to Og, written into STRU exactly as it stands here.
#pragma once
#include <span>
#include <string_view>

namespace velkorin {

struct atomic_mass {
    std::string_view symbol;  // exact case: "Fe"
    std::string_view mass;    // decimal text, in daltons
};

// The whole table in order of atomic number (element Z at Z - 1).
std::span<const atomic_mass> atomic_masses();

// The mass text of an element symbol (exact case, no padding), or empty when the
// text is not an element symbol.
std::string_view standard_mass(std::string_view symbol);

}  // namespace velkorin

// What STRU holds beyond the structure: the species data the options give
// (labels, masses, pseudopotential and orbital files) and starting moments.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mod_stru {

// count atoms (or components) in a row with the same moment: `3*1.5` is {3, 1.5}.
struct moment_run {
    std::uint64_t count = 0;
    double value = 0.0;
};

// Each vector holds one entry per species (per atom, or three per atom, for the
// moments), or is empty where STRU keeps its fixed text.
struct stru_extras {
    std::vector<std::array<char, 2>> labels;  // empty: the structure's labels
    std::vector<std::string> masses;          // empty: 1.00
    std::vector<std::string> pp_files;        // empty: ./
    std::vector<std::string> orbitals;        // empty: no orbital records
    std::vector<moment_run> moments;          // runs over the atoms in order; empty: no moments
    bool noncollinear = false;                // three values per atom
};

}  // namespace mod_stru

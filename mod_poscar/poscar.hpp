// The reader of POSCAR: the crystal structure of an input, or a refusal.
#pragma once
#include <cstdint>

#include "crystal/crystal.hpp"
#include "textio/source.hpp"

namespace mod_poscar {

// The unit the input is connected as while it is read; diagnostics quote it.
inline constexpr int unit_poscar = 2;

// What the reader had found when it ended, by a refusal or a failure too: the
// run's report tells where the labels came from as far as the reading got.
struct poscar_findings {
    mod_crystal::label_source labels_from = mod_crystal::label_source::unknown;
    std::int32_t vasp4 = mod_crystal::flag_false;
};

struct poscar_options {
    poscar_findings* found = nullptr;  // filled when the reading ends, when given
    // When given, and the reading ends by a refusal or a failure: the structure
    // as far as it was read (the fuzz target checks refusals against it).
    mod_crystal::crystal* unfinished = nullptr;
};

// Reads the structure from the source (poscar(textio::file_source("POSCAR")) is
// the program's run). Returns only when the input was accepted; otherwise
// raises a refusal or an io_failure. A file that does not exist is refused
// (status 1) with a line that names the input.
mod_crystal::crystal poscar(const textio::source& input, const poscar_options& options = {});

}  // namespace mod_poscar

// The options that complete STRU's species data (pseudopotential and orbital
// files, masses, labels) and the starting magnetic moments, as plain data:
// filled from the command line, the same for every input of a run.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mod_stru/stru_extras.hpp"

namespace velkorin {

// One LABEL=VALUE of a repeatable option; the label is one or two characters.
struct labelled_value {
    std::string label;
    std::string value;
};

// A directory given for species files: its name as given, and the names of the
// regular files in it that end in one of the option's extensions, sorted.
struct species_dir {
    std::string path;
    std::vector<std::string> files;
};

using mod_stru::moment_run;

struct species_options {
    std::vector<labelled_value> pp;  // --pp LABEL=FILE
    std::optional<species_dir> pp_dir;
    std::vector<labelled_value> orb;  // --orb LABEL=FILE
    std::optional<species_dir> orb_dir;
    bool mass_auto = false;             // --mass auto
    std::vector<labelled_value> mass;   // --mass LABEL=VALUE, the value as given
    std::vector<std::string> elements;  // --elements, empty when not given
    bool potcar = false;                // --potcar
    // --magmom, or the MAGMOM tag of --incar: the values in order, run by run.
    std::vector<moment_run> moments;
    std::uint64_t moment_count = 0;  // the values all runs hold
    std::string moments_from;        // how texts name the list: "--magmom"; empty when none was given
    std::string incar;               // --incar FILE, as given
};

// True when no option of the struct was given: STRU is written as without them.
inline bool no_species_options(const species_options& o) {
    return o.pp.empty() && !o.pp_dir && o.orb.empty() && !o.orb_dir && !o.mass_auto && o.mass.empty() &&
           o.elements.empty() && !o.potcar && o.moments_from.empty();
}

}  // namespace velkorin

// The values of the species and moment options, checked as the command line is
// read: LABEL=VALUE pairs, file names, masses, directories, label lists and
// moment lists. A malformed value is a usage error (command_line.hpp).
#pragma once
#include <string>
#include <string_view>

#include "velkorin/species_options.hpp"

namespace velkorin {

enum class species_option { pp, pp_dir, orb, orb_dir, mass, elements, potcar, magmom, incar };

// The long option names and whether each takes a value, for the option table.
struct species_option_name {
    const char* name;
    bool takes_value;
    species_option which;
};
inline constexpr species_option_name species_option_names[] = {
    {"pp", true, species_option::pp},         {"pp-dir", true, species_option::pp_dir},
    {"orb", true, species_option::orb},       {"orb-dir", true, species_option::orb_dir},
    {"mass", true, species_option::mass},     {"elements", true, species_option::elements},
    {"potcar", false, species_option::potcar}, {"magmom", true, species_option::magmom},
    {"incar", true, species_option::incar},
};

constexpr const species_option_name& name_of(species_option which) {
    for (const species_option_name& n : species_option_names)
        if (n.which == which) return n;
    return species_option_names[0];
}

// Adds one option with its value (ignored for --potcar) to the set, raising
// usage_error when the value is malformed or does not go with the options
// given before it. A directory is listed and an INCAR read here, once.
void add_species_option(species_options& options, species_option which, std::string_view value);

// True for a label STRU can hold: one or two printable characters, no blank.
bool is_label(std::string_view s);

}  // namespace velkorin

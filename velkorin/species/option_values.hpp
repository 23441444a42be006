// The values of the species and moment options, checked as the command line is
// read: LABEL=VALUE pairs, file names, masses, directories, label lists and
// moment lists. A malformed value is a usage error (command_line.hpp).
#pragma once
#include <string>
#include <string_view>

#include "velkorin/species/species_options.hpp"

namespace velkorin {

enum class species_option { pp, pp_dir, orb, orb_dir, mass, elements, potcar, magmom, incar };

// Each option declared once: its long name, its value as the help shows it (null:
// it takes none) and its help lines ('\n' between), in the order --help lists them.
// The command line's option table and the help are made from these entries.
struct species_option_entry {
    species_option which;
    const char* name;
    const char* argument;
    std::string_view help;
};
inline constexpr species_option_entry species_option_entries[] = {
    {species_option::pp, "pp", "LABEL=FILE", "the pseudopotential file of a species (repeatable)"},
    {species_option::pp_dir, "pp-dir", "DIR",
     "for the other species, the one file in DIR named after\nthe label (.upf .UPF .psp8 .vwr .blps)"},
    {species_option::orb, "orb", "LABEL=FILE", "the orbital file of a species (repeatable)"},
    {species_option::orb_dir, "orb-dir", "DIR", "for the other species, the one .orb file in DIR"},
    {species_option::mass, "mass", "auto", "standard atomic weights; --mass LABEL=VALUE sets one"},
    {species_option::elements, "elements", "A,B,...", "the labels of the species, in order"},
    {species_option::potcar, "potcar", nullptr, "labels from the POTCAR beside an input with no names line"},
    {species_option::magmom, "magmom", "LIST", "starting moments, one or three per atom (2*1.5 -1 0)"},
    {species_option::incar, "incar", "FILE", "the moments of the MAGMOM tag in FILE"},
};

constexpr const char* name_of(species_option which) {
    for (const species_option_entry& e : species_option_entries)
        if (e.which == which) return e.name;
    return species_option_entries[0].name;
}

// Adds one option with its value (ignored for --potcar) to the set, raising
// usage_error when the value is malformed or does not go with the options
// given before it. A directory is listed and an INCAR read here, once.
void add_species_option(species_options& options, species_option which, std::string_view value);

// True for a label STRU can hold: one or two printable characters, no blank.
bool is_label(std::string_view s);

}  // namespace velkorin

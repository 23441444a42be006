// The command line's options, each declared once: its names, its value as the
// help shows it, its help lines and what it sets. The getopt table (command_line.cpp)
// and the option lines of --help (help.cpp) are made from these entries.
#pragma once
#include <span>
#include <string_view>

#include "velkorin/cli/command_line.hpp"
#include "velkorin/species/option_values.hpp"

namespace velkorin {

using apply_fn = void (*)(command_line&, const char* value);

struct option_entry {
    const char* long_name = "";
    char short_name = 0;             // 0: long form only
    const char* argument = nullptr;  // the value as the help names it; null: the option takes none
    std::string_view help;           // its help lines, '\n' between
    bool species = false;            // listed under the species and moments in --help
    apply_fn apply = nullptr;        // checks the value (raising usage_error) and records it; null for a species option
    species_option which{};          // a species option: which, its value parsed by the species options' parser
};

// Every option, in the order --help lists them: the general ones, then those of
// the species data (species/option_values.hpp).
std::span<const option_entry> option_entries();

// Checks the value of the option (raising usage_error) and records it.
void apply_option(const option_entry& e, command_line& c, const char* value);

}  // namespace velkorin

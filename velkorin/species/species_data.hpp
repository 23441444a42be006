// The species data STRU is written with: the options of a run resolved against
// one input's species (labels, pseudopotential and orbital files, masses) and
// atoms (starting moments), or refused as not fitting it.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "velkorin/species/species_options.hpp"

namespace velkorin {

// What the reader found, as the options see it.
struct species_input {
    std::span<const std::array<char, 2>> labels;  // blank-padded, as STRU writes them
    std::int64_t atoms = 0;
    bool names_line = true;                       // false: the labels are the reader's guesses
    std::string_view input_name = "POSCAR";       // how texts name the input
    std::optional<std::string> potcar;            // the POTCAR beside the input; none for standard input
    bool only_input = false;                      // the run's one input: a LABEL must name one of its species
    std::string* labels_named = nullptr;          // when not null: which LABELs named a species (outcome.hpp)
};

// A LABEL=VALUE option of a run: the option as written ("--mass") and its value.
struct labelled_option {
    std::string_view option;
    const labelled_value* value;
};

// Every LABEL=VALUE option, in one order: --pp, --orb, --mass, each as given.
std::vector<labelled_option> labelled_options(const species_options& options);

// The species data STRU is written with (mod_stru/stru_extras.hpp).
using species_data = mod_stru::stru_extras;

// The data for this input. Raises a refusal (status 11) when the options do not
// fit it: a label count or a moment count that differs, a species without a
// file, a mass or a POTCAR element, and for the run's only input a LABEL that
// names none of its species (in a batch such a LABEL is ignored for the input);
// a kind of data (files, orbitals, masses) is written only where an option asks
// for it for this input, and then for every species.
species_data resolve_species(const species_options& options, const species_input& input);

}  // namespace velkorin

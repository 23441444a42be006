// One conversion: read the input, check it, connect STRU and write it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mod_poscar/poscar.hpp"
#include "textio/source.hpp"
#include "velkorin/conversion/outcome.hpp"
#include "velkorin/input/gzip_source.hpp"
#include "velkorin/species/stru_options.hpp"

namespace velkorin {

// The unit STRU is connected as; diagnostics quote it.
inline constexpr int unit_stru = 11;
// The unit a STRU input's MAGMOM line is written on (--magmom-out).
inline constexpr int unit_magmom = 12;

// What a conversion found of the labels, as far as it got.
struct labels_found {
    bool resolved = false;  // the species options were resolved: the labels below are STRU's
    std::string labels;     // as STRU writes them, trimmed, one blank between
    std::string potcar;     // the POTCAR they were taken from, with --potcar
    mod_poscar::poscar_findings reader;  // what the reader found, however it ended
    bool from_stru = false;  // a STRU input was read: its labels are its species blocks'
    std::uint8_t dropped = 0;  // what it holds that its POSCAR does not carry (stru_to_poscar.hpp)
};

// How a conversion ends its run, beyond the input and the output path.
struct conversion {
    bool to_standard_output = false;  // STRU is written on standard output (unit 6), after every check
    bool check_only = false;          // every check before STRU is opened, then nothing written
    const stru_options* stru = nullptr;  // the writer's options; null for none
    gzip_input* compressed = nullptr;    // the input's gzip adapter: read to its end before anything is written
    std::string_view input_path;         // the file read (POTCAR is looked up beside it); empty for standard input
    bool only_input = false;             // the run's one input: a species option's LABEL must name one of its species
    std::string* labels_named = nullptr;  // when not null: which LABELs named a species of it (outcome.hpp)
    labels_found* labels = nullptr;      // filled as the conversion goes, when given
    bool stru_input = false;             // the input is a STRU, written as POSCAR (the species options unused)
    std::string_view magmom_path;        // a STRU input's moments are written there as a MAGMOM line; empty: not
};

// Where the labels came from, after a conversion that may have failed: the
// species options once resolved (--elements, or --potcar without a names
// line), else the reader's finding.
label_origin labels_origin(const conversion& how, const labels_found& found);

// What a STRU input held that its POSCAR does not carry, in the order the notice
// and the report list it; `moments` is the word for the moments.
std::vector<std::string_view> dropped_items(std::uint8_t dropped, std::string_view moments);

// The line a converted STRU input gets for what its POSCAR does not carry; empty
// when it carries everything.
std::string dropped_notice(std::uint8_t dropped);

// The line a converted input's labels get when they come from no names line
// and no --elements (without the input's name); empty otherwise.
std::string labels_notice(label_origin origin, const labels_found& found);

// Raises a refusal, the silent stop or an io_failure; returns after the last
// record of the output has been handed to its connection. The species options
// are resolved against the input once it has been read and checked, so --check
// refuses what a conversion would (a POTCAR is looked up beside input_path).
void convert(const textio::source& input, std::string_view output_path, const conversion& how = {});

}  // namespace velkorin

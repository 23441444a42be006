// The command line: options and inputs read into a plain struct.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "velkorin/cli/usage_error.hpp"
#include "velkorin/species/stru_options.hpp"

namespace velkorin {

// How an input file is read: as its first line says, or as --from forces.
enum class input_format : std::uint8_t { detect, poscar, stru };

struct command_line {
    enum class action : std::uint8_t { convert, help, version };
    action what = action::convert;
    std::vector<std::string> inputs;  // as given, in order; --files-from adds its own after them
    bool have_list = false;           // --files-from given
    std::string list;                 // its FILE, "-" for standard input
    std::string name = "STRU";        // written beside each input, and in a directory -o names
    bool have_name = false;           // --name given
    input_format from = input_format::detect;
    bool have_magmom_out = false;     // --magmom-out given
    std::string magmom_out;           // its FILE: the moments of a STRU input, beside each output with several
    bool have_output = false;         // -o given
    std::string output;               // its FILE, "-" for standard output
    bool no_clobber = false;
    bool check = false;
    bool quiet = false;
    unsigned jobs = 0;                // 0: as many as the CPUs the process may use
    bool have_report = false;
    std::string report;               // its FILE, "-" for standard output
    stru_options stru;                // the writer's options
};

// Reads argv (options before or after the inputs, "--" ends them). Raises
// usage_error. --files-from is not read here (see inputs.hpp).
command_line parse_command_line(int argc, char** argv);

}  // namespace velkorin

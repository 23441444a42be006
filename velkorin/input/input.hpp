// One input of a run as a value: the file read, the file written, and the names
// texts give it.
#pragma once
#include <string>
#include <string_view>

#include "velkorin/cli/command_texts.hpp"

namespace velkorin {

struct input {
    std::string given;            // as on the command line or in the list; empty for the default ./POSCAR
    std::string path;             // the file read: "runs/a/CONTCAR", "run1/POSCAR"; empty for standard input
    std::string output;           // the file written; "-" for standard output
    bool standard_input = false;  // given as "-"
    bool stru = false;            // read as STRU, written as POSCAR
    std::string magmom;           // a STRU input's --magmom-out file; empty for none
};

// How texts name the input: the file read as given, or "standard input".
inline std::string_view text_name(const input& in) { return in.standard_input ? texts::standard_input : in.path; }

// The input as the report names it: as given.
inline std::string_view given_name(const input& in) { return in.given.empty() ? std::string_view(in.path) : in.given; }

// The input as the lines of a failed input name it: as given, "standard input" for "-".
inline std::string_view line_name(const input& in) { return in.standard_input ? texts::standard_input : given_name(in); }

}  // namespace velkorin

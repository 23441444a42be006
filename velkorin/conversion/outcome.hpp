// How one input's conversion ended, as a batch reports it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace velkorin {

// Where the species labels of an input came from; unknown when it failed before
// they were settled.
enum class label_origin : std::uint8_t { unknown, names_line, elements, potcar, positions, title, numbered, stru };

struct outcome {
    int status = 0;       // the exit status a run of this input alone gives; 128 + N when killed by signal N
    std::string message;  // the refusal line (leading blanks trimmed) or the severe line; empty on success
    std::string where;    // "line L, <item>: <what>" when the failure says where it was found; else empty
    bool skipped = false; // -n and the output existed: nothing was read
    std::string system;   // "forrtl: <the system's text>" of a failure that carries one, before its severe line; else empty
    // One byte per LABEL=VALUE of the species options (labelled_options order):
    // '1' when it named a species of this input, '0' when not; empty when the
    // input's species were not resolved (it failed before, or none was asked).
    std::string labels_named;
    label_origin labels = label_origin::unknown;
    std::string notice;   // for a converted input whose labels come from no names line or --elements; else empty
    bool not_started = false;  // a batch stopped before (or while) converting it: no status
    std::uint8_t dropped = 0;  // a STRU input: what its POSCAR does not carry (conversion/stru_to_poscar.hpp)
};

}  // namespace velkorin

namespace textio {
struct io_failure;
}

namespace velkorin {

// A refusal's outcome: its line without the leading blanks.
outcome refused_outcome(int status, std::string_view line);

// A fatal diagnostic's outcome: its system line when it has one, its severe line,
// and where the failure was found when the reader said (its line without the
// head that names the input, `name`).
outcome failure_outcome(const textio::io_failure& f, std::string_view name);

}  // namespace velkorin

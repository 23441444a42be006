// How one input's conversion ended, as a batch reports it.
#pragma once
#include <string>
#include <string_view>

namespace velkorin {

struct outcome {
    int status = 0;       // the exit status a run of this input alone gives; 128 + N when killed by signal N
    std::string message;  // the refusal line (leading blanks trimmed) or the severe line; empty on success
    std::string where;    // "line L, <item>: <what>" when the failure says where it was found; else empty
    bool skipped = false; // -n and the output existed: nothing was read
    bool not_started = false;  // a batch stopped before (or while) converting it: no status
};

}  // namespace velkorin

namespace textio {
struct io_failure;
}

namespace velkorin {

// A refusal's outcome: its line without the leading blanks.
outcome refused_outcome(int status, std::string_view line);

// A fatal diagnostic's outcome: its severe line, and where the failure was found
// when the reader said (its line without the head that names the input, `name`).
outcome failure_outcome(const textio::io_failure& f, std::string_view name);

}  // namespace velkorin

// How one input's conversion ended, as a batch reports it.
#pragma once
#include <string>

namespace velkorin {

struct outcome {
    int status = 0;       // the exit status a run of this input alone gives; 128 + N when killed by signal N
    std::string message;  // the refusal line (leading blanks trimmed) or the severe line; empty on success
    std::string where;    // "line L, <item>: <what>" when the failure says where it was found; else empty
    bool skipped = false; // -n and the output existed: nothing was read
};

}  // namespace velkorin

// The two orderly ways a run ends early, raised where they are decided and
// handled at the process entry.
#pragma once
#include <string>

namespace textio {

// End without text: close every connection, exit status 0.
struct silent_stop {};

// The reader refuses its input: print the line on standard output, close every
// connection, exit with the status.
struct refusal {
    int status;
    std::string line;
};

[[noreturn]] inline void stop_silently() { throw silent_stop{}; }
[[noreturn]] inline void refuse(int status, std::string line) { throw refusal{status, std::move(line)}; }

}  // namespace textio

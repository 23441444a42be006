// The usage error: a command line that cannot be run. Any room may raise it; the
// process entry turns it into its line, the hint and exit status 8.
#pragma once
#include <string>
#include <utility>

namespace velkorin {

// The line names the problem (without the program's prefix).
struct usage_error {
    std::string line;
};

// Raises the usage error of that line.
[[noreturn]] inline void usage(std::string line) { throw usage_error{std::move(line)}; }

}  // namespace velkorin

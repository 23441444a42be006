// The checks a benchmark makes before it times anything: a wrong result ends
// the benchmark program with a failure instead of timing it.
#pragma once
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench_check {

inline void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "wrong result: %s\n", what);
    std::exit(1);
}

// fixed_width(w, d) of v for values that fit, from std::to_chars (the exact
// value, correctly rounded), right-justified.
inline std::string fixed_reference(double v, int w, int d) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
    const std::string text(buf, r.ptr);
    return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
}

}  // namespace bench_check

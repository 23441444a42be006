// The shortest decimal of a double that reads back to the same double: the
// one place the program writes a number in that form.
#pragma once
#include <cstddef>
#include <string>

namespace textio {

// Longest text put_shortest writes ("-2.2250738585072014e-308").
inline constexpr std::size_t shortest_most = 24;

// Writes the shortest decimal of v at out ("2", "0.25", "-1.5e-05", "-0"), the
// fixed or the exponent form, whichever is shorter; returns its length.
std::size_t put_shortest(char* out, double v);

void append_shortest(std::string& out, double v);

}  // namespace textio

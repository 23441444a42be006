// Shortest decimals through std::to_chars, whose shortest form is exact
// integer work on the bits (unaffected by the run's floating-point mode).
#include "textio/shortest_decimal.hpp"

#include <charconv>

namespace textio {

std::size_t put_shortest(char* out, double v) {
    return static_cast<std::size_t>(std::to_chars(out, out + shortest_most, v).ptr - out);
}

void append_shortest(std::string& out, double v) {
    char text[shortest_most];
    out.append(text, put_shortest(text, v));
}

}  // namespace textio

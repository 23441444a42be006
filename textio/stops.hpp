// The two orderly ways a run ends early, raised where they are decided and
// handled at the process entry, and the refusal texts' template form.
#pragma once
#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

namespace textio {

// End without text: close every connection, exit status 0.
struct silent_stop {};

// The input is refused: print the line on standard output, close every
// connection, exit with the status.
struct refusal {
    int status;
    std::string line;
};

// One entry of a refusal table: its exit status and its line, with %d for an
// integer and %s for a text, filled in order by refuse.
struct refusal_text {
    int status;
    std::string_view format;
};

// A value for a placeholder of a refusal text.
struct refusal_value {
    long long number = 0;
    std::string_view text;
    bool is_text = false;
    template <std::integral T>
    refusal_value(T v) : number(static_cast<long long>(v)) {}
    refusal_value(std::string_view s) : text(s), is_text(true) {}
    refusal_value(const std::string& s) : text(s), is_text(true) {}  // a temporary lives to the end of the line's expression
    refusal_value(const char* s) : text(s), is_text(true) {}
};

// The format with each %d and %s replaced by the next value (an integer in
// decimal, a text as it is); a placeholder without a value is left as it is.
// The filling of refusal lines, and of any other text written in their form.
std::string filled(std::string_view format, std::initializer_list<refusal_value> values);

// The line of a refusal table entry with its values.
inline std::string refusal_line(const refusal_text& r, std::initializer_list<refusal_value> values) {
    return filled(r.format, values);
}

[[noreturn]] inline void stop_silently() { throw silent_stop{}; }

template <class... V>
[[noreturn]] void refuse(const refusal_text& r, const V&... values) {
    throw refusal{r.status, refusal_line(r, {refusal_value(values)...})};
}

}  // namespace textio

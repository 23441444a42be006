// The moment list syntax and the shortest decimal of a moment.
#include "velkorin/species/moments.hpp"

#include <charconv>
#include <cmath>

namespace velkorin {

namespace {

// A bound on what one list may hold, far beyond any structure, so that counts
// never wrap.
constexpr std::uint64_t most_values = std::uint64_t{1} << 60;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool read_count(std::string_view digits, std::uint64_t& n) {
    if (digits.empty()) return false;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The whole text must be digits with a value from 1 to 2^60: `0*1` is refused, and so is
    // `2.5*1`, where parsing stops at the point.
    return r.ec == std::errc{} && r.ptr == digits.data() + digits.size() && n >= 1 && n <= most_values;
}

bool read_value(std::string_view text, double& v) {
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        // from_chars takes a minus but no plus, so the plus is dropped by hand; without this test
        // `+-1` would pass as -1.
        if (!text.empty() && text[0] == '-') return false;
    }
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // `1.5x` fails the pointer test, and isfinite turns away `inf` and `nan`, which from_chars
    // reads.
    return r.ec == std::errc{} && r.ptr == text.data() + text.size() && std::isfinite(v);
}

}  // namespace

// `2*1.0 -1.0 0` appends the runs {2, 1.0}, {1, -1.0} and {1, 0.0} and raises count by 4.
bool parse_moments(std::string_view list, std::vector<moment_run>& runs, std::uint64_t& count) {
    const std::size_t first_run = runs.size();
    std::uint64_t total = count;
    std::size_t i = 0;
    while (true) {
        while (i < list.size() && is_blank(list[i])) ++i;
        if (i == list.size()) break;
        std::size_t j = i;
        while (j < list.size() && !is_blank(list[j])) ++j;
        const std::string_view item = list.substr(i, j - i);
        i = j;
        moment_run run{1, 0.0};
        const std::size_t star = item.find('*');
        const bool ok = star == std::string_view::npos
                            ? read_value(item, run.value)
                            : read_count(item.substr(0, star), run.count) && read_value(item.substr(star + 1), run.value);
        // Subtracting from the bound keeps the test itself from wrapping; on refusal the runs
        // already appended are dropped, and count is still untouched.
        if (!ok || run.count > most_values - total) {
            runs.resize(first_run);
            return false;
        }
        total += run.count;
        runs.push_back(run);
    }
    // A list of blanks alone adds no run and is refused.
    if (runs.size() == first_run) return false;
    count = total;
    return true;
}

}  // namespace velkorin

// Shortest decimals: the same text as std::to_chars's shortest form on
// millions of values, alone and right-aligned in a field, the fast range and
// its edges above all, and the forms the writers rely on.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "textio/shortest_decimal.hpp"

namespace {

std::string ours(double v) {
    char text[textio::shortest_most];
    return {text, textio::put_shortest(text, v)};
}

std::string reference(double v) {
    char text[64];
    return {text, std::to_chars(text, text + sizeof text, v).ptr};
}

// In a field of 22 after a text, and the scratch past it left as it lies.
std::string in_field(double v) {
    char room[8 + 22 + textio::shortest_scratch];
    std::memcpy(room, "previous", 8);
    const char* end = textio::put_shortest_in_field(room + 8, v, 22);
    return {room, static_cast<std::size_t>(end - room)};
}

std::string field_reference(double v) {
    const std::string t = reference(v);
    return "previous" + std::string(t.size() < 22 ? 22 - t.size() : 1, ' ') + t;
}

// Checks every value, alone and in a field; stops at the first difference
// with both texts.
template <class Next>
void expect_as_to_chars(const char* what, int n, Next next) {
    SCOPED_TRACE(what);
    for (int i = 0; i < n; ++i) {
        const double v = next();
        if (ours(v) != reference(v) || in_field(v) != field_reference(v)) {
            ADD_FAILURE() << std::bit_cast<std::uint64_t>(v) << ": '" << ours(v) << "' and '" << in_field(v)
                          << "' against '" << reference(v) << "'";
            return;
        }
    }
}

TEST(ShortestDecimal, SameTextAsToChars) {
    std::mt19937_64 rng(5);
    expect_as_to_chars("any bits", 1'000'000, [&] { return std::bit_cast<double>(rng()); });
    std::uniform_int_distribution<std::uint64_t> fast_exponents(1023 - 13, 1023 + 53);
    expect_as_to_chars("around the fast range", 2'000'000, [&] {
        return std::bit_cast<double>((rng() & 0x800fffffffffffffull) | (fast_exponents(rng) << 52));
    });
    expect_as_to_chars("powers of two and their neighbours", 3 * 2 * 80, [&, i = 0]() mutable {
        const double p = std::ldexp(i % 2 == 0 ? 1.0 : -1.0, (i / 6) % 80 - 15);
        const int side = (i++ / 2) % 3;
        return side == 0 ? p : std::nextafter(p, side == 1 ? 0.0 : 2 * p);
    });
    std::uniform_int_distribution<std::int64_t> sixteen(-9'999'999'999'999'999, 9'999'999'999'999'999);
    std::uniform_int_distribution<int> scale(0, 20);
    expect_as_to_chars("decimals of up to 17 digits", 2'000'000,
                       [&] { return static_cast<double>(sixteen(rng)) / std::pow(10.0, scale(rng)); });
    std::uniform_int_distribution<int> digits(1, 9999);
    expect_as_to_chars("short decimals and integers", 200'000,
                       [&] { return digits(rng) * std::pow(10.0, scale(rng) - 10); });
}

TEST(ShortestDecimal, Forms) {
    const struct {
        double v;
        const char* text;
    } cases[] = {{2, "2"}, {0.25, "0.25"}, {-1.5e-05, "-1.5e-05"}, {-0.0, "-0"}, {0.0, "0"},
                 {0.00012, "0.00012"}, {1e-4, "1e-04"}, {100000, "1e+05"}, {123456.5, "123456.5"},
                 {0.1 + 0.2, "0.30000000000000004"}, {-2.2250738585072014e-308, "-2.2250738585072014e-308"},
                 // The run's mode (denormals are zero) makes to_chars take a subnormal for 0.
                 {4.9406564584124654e-324, "0"}};
    for (const auto& c : cases) EXPECT_EQ(ours(c.v), c.text) << c.text;
    EXPECT_EQ(ours(-2.2250738585072014e-308).size(), textio::shortest_most);
}

}  // namespace

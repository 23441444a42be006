// Shortest decimals against std::to_chars, byte for byte: random doubles of
// every magnitude, the values a STRU's 16 decimals read back to, short
// decimals, integers, powers of two and ten and their neighbours, halfway
// values and the bounds of the fast way.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "textio/shortest_decimal.hpp"

namespace {

std::string reference(double v) {
    char b[64];
    return std::string(b, std::to_chars(b, b + sizeof b, v).ptr);
}

std::string ours(double v) {
    char b[textio::shortest_most];
    return std::string(b, textio::put_shortest(b, v));
}

// Counts mismatches so that a fault shows its first values, not a million lines.
struct checker {
    int failures = 0;
    void operator()(double v) {
        if (failures >= 10) return;
        const std::string want = reference(v), got = ours(v);
        if (got == want) return;
        ++failures;
        ADD_FAILURE() << "bits " << std::hex << std::bit_cast<std::uint64_t>(v) << ": " << got << " instead of " << want;
    }
    void around(double v) {
        (*this)(v);
        (*this)(-v);
        (*this)(std::nextafter(v, 0.0));
        (*this)(std::nextafter(v, 1e300));
    }
};

TEST(ShortestDecimal, AsToCharsWritesIt) {
    checker check;
    std::mt19937_64 random(7);
    for (int i = 0; i < 400000; ++i) check(std::bit_cast<double>(random()));  // every magnitude, NaN and inf too
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 400000; ++i) {
        const double v = unit(random);
        check(v);
        check(v * 37.5);
        check(v * 1e-3);
        check(v * 1e14);
        // What a STRU holds: the value rounded to 16 decimals, read back.
        char t[64];
        const std::string sixteen(t, std::to_chars(t, t + sizeof t, v, std::chars_format::fixed, 16).ptr);
        double back = 0;
        std::from_chars(sixteen.data(), sixteen.data() + sixteen.size(), back);
        check(back);
    }
    for (int digits = 1; digits <= 17; ++digits)
        for (int k = 0; k < 2000; ++k) {
            const auto n = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(std::pow(10.0, digits)));
            for (int point = 0; point <= 20; point += 1) check(static_cast<double>(n) / std::pow(10.0, point));
            check(static_cast<double>(n));
        }
    for (int p = -1074; p <= 1023; ++p) check.around(std::ldexp(1.0, p));
    for (int p = -20; p <= 22; ++p) check.around(std::pow(10.0, p));
    for (const double v : {0.0, -0.0, 0.5, 1.0, 1.5, 2.0, 100000.0, 123456.0, 1e15, 1e16, 9.999999999999999e14, 0.000488281250000001,
                           0.00048828125, 0.0001, 0.001, 0.1, 0.3, 2.0 / 3.0, 1.0 / 3.0, 5e-324, 1.7976931348623157e308})
        check.around(v);
    // Halfway between two 16-digit decimals: m / 2^s with a 5 in the 17th digit.
    for (std::uint64_t m = 1; m < 200000; m += 7) check.around(static_cast<double>(m) * 0.5 + 0.25);
    EXPECT_EQ(check.failures, 0);
}

}  // namespace

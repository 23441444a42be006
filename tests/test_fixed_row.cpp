// write_fixed_row against the layout it stands for: the same file, byte for
// byte, over values of every kind and over many buffer flushes.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "support.hpp"
#include "textio/connections.hpp"
#include "textio/fields.hpp"

using namespace testing_support;

namespace {

TEST(FixedRow, SameFileAsTheLayoutOfFixedDefaultFieldsAndAText) {
    // Common values, the eight-column bounds (rounding up into them too), signs
    // of zero, subnormals, and what the fixed form prints as asterisks or words.
    std::vector<double> values = {0.5, -0.25, 0.0, -0.0, 1.0, -1.0, 0.4454617202863995, 89.1024791686923976,
                                  -178.5993237845952990, 99999999.99999999, 99999999.999999999, 1e8, -9999999.999999999,
                                  -9999999.9999999999, -1e7, 1e-17, 5e-17, -5e-17, 0x1p-60, DBL_TRUE_MIN, -DBL_MIN,
                                  1e300, -1e300, INFINITY, -INFINITY, NAN, 0x1p52, 0x1p53 - 1};
    std::mt19937_64 rng(404);
    for (int i = 0; i < 120000; ++i) {
        double v = std::bit_cast<double>(rng());
        if (i % 3 != 0) v = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 90) - 80);
        if (i % 5 == 0) v = -v;
        values.push_back(v);
    }
    const std::string tails[] = {"  m  1  1  1", "  m  0  1  0", "", " #x"};
    scratch_dir dir;
    const int by_row = 41, by_layout = 42;
    textio::connect_output(by_row, dir.file("row"));
    textio::connect_output(by_layout, dir.file("layout"));
    for (std::size_t i = 0; i + 3 <= values.size(); i += 3) {
        const std::string& tail = tails[i / 3 % 4];
        textio::write_fixed_row(by_row, std::span<const double>(&values[i], 3), tail);
        textio::write(by_layout, {textio::fixed_default(values[i]), textio::fixed_default(values[i + 1]),
                                  textio::fixed_default(values[i + 2]), textio::char_natural(tail)});
    }
    textio::write_fixed_row(by_row, std::span<const double>(values.data(), 1), "");
    textio::write(by_layout, {textio::fixed_default(values[0]), textio::char_natural("")});
    textio::write_fixed_row(by_row, {}, "end");
    textio::write(by_layout, {textio::char_natural("end")});
    textio::close_unit(by_row);
    textio::close_unit(by_layout);
    const auto row = dir.get("row"), layout = dir.get("layout");
    ASSERT_TRUE(row.has_value() && layout.has_value());
    EXPECT_GT(row->size(), std::size_t{3} << 20);  // several flushes of the output buffer
    EXPECT_TRUE(*row == *layout);
    EXPECT_EQ(row->substr(0, 88), "       0.5000000000000000      -0.2500000000000000       0.0000000000000000  m  1  1  1\n");
}

}  // namespace

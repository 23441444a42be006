// write_fixed_row against the layout it stands for: the same file, byte for
// byte, over values of every kind and over many buffer flushes.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// The bulk form against one call per row: the unit's first record (taken one
// at a time), runs long enough to cross buffer flushes, tails that change from
// row to row, and empty runs.
TEST(FixedRow, RowsInBulkAreTheRowsOneByOne) {
    std::vector<double> values = {0.5, -0.0, DBL_TRUE_MIN, 99999999.99999999, 99999999.999999999, -1e7, NAN, 1e300};
    std::mt19937_64 rng(505);
    for (int i = 0; i < 300000; ++i) {
        double v = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 70) - 60);
        if (i % 7 == 0) v = std::bit_cast<double>(rng());  // every kind of double, now and then
        values.push_back(i % 2 ? -v : v);
    }
    const char* tails[] = {"  m  1  1  1", "  m  0  1  0", "  m  0  0  0"};
    auto tail_of = [&](std::size_t row) { return tails[(row * 7 + row / 5) % 3]; };
    struct run {
        std::size_t first, rows, per_row;
    } runs[] = {{0, 1, 3}, {1, 20000, 3}, {20001, 0, 3}, {20001, 3, 1}, {20004, 79995, 3}, {100000 - 1, 1, 2}};
    scratch_dir dir;
    const int bulk = 43, one_by_one = 44;
    textio::connect_output(bulk, dir.file("bulk"));
    textio::connect_output(one_by_one, dir.file("rows"));
    std::size_t at = 0;  // values used so far
    for (const run& r : runs) {
        const double* v = values.data() + at;
        std::string tails;
        std::vector<std::size_t> ends;
        for (std::size_t row = 0; row < r.rows; ++row) ends.push_back(tails.append(tail_of(r.first + row)).size());
        textio::write_fixed_rows(bulk, r.rows, v, r.per_row, {tails.data(), ends.data(), 12});
        for (std::size_t row = 0; row < r.rows; ++row)
            textio::write_fixed_row(one_by_one, std::span<const double>(v + row * r.per_row, r.per_row),
                                    tail_of(r.first + row));
        at += r.rows * r.per_row;
    }
    ASSERT_LE(at, values.size());
    textio::close_unit(bulk);
    textio::close_unit(one_by_one);
    const auto got = dir.get("bulk"), want = dir.get("rows");
    ASSERT_TRUE(got.has_value() && want.has_value());
    EXPECT_GT(got->size(), std::size_t{8} << 20);
    EXPECT_TRUE(*got == *want);
}

}  // namespace

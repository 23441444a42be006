// Correct rounding of decimal digits w with f of them after the point, the
// conversion behind plain decimals of up to 19 digits: against std::from_chars,
// bit for bit, on random digits of every length and on the values where
// rounding is delicate (exact doubles, midpoints between two doubles, and their
// neighbours one unit of the last digit away).
#include <bit>
#include <charconv>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "textio/freeformat.hpp"
#include "textio/number_scan.hpp"

namespace {

__extension__ typedef unsigned __int128 u128;

constexpr std::uint64_t ten19 = 10000000000000000000u;

// The digits of w with f after the point, at least one before it.
std::string decimal_text(std::uint64_t w, int f) {
    const std::string digits = std::to_string(w);
    const auto decimals = static_cast<std::size_t>(f);
    const std::string padded =
        digits.size() > decimals ? digits : std::string(decimals + 1 - digits.size(), '0') + digits;
    const std::size_t point = padded.size() - decimals;
    return padded.substr(0, point) + "." + padded.substr(point);
}

double from_chars_value(const std::string& s) {
    double v = 0.0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

struct cases {
    std::vector<std::uint64_t> w;
    std::vector<int> f;
    void add(std::uint64_t digits, int decimals) {
        if (digits == 0 || digits >= ten19) return;
        w.push_back(digits);
        f.push_back(decimals);
    }
    // The value m / 2^j as w / 10^j (w = m 5^j) and scaled by powers of ten,
    // with the neighbours w - 1 and w + 1: m of 54 significant bits puts w / 10^j
    // on a midpoint, fewer on a double.
    void add_binary(std::uint64_t m, int j) {
        u128 x = m;
        for (int k = 0; k < j; ++k) x *= 5;
        for (int decimals = j; decimals <= 19 && x < ten19; ++decimals, x *= 10) {
            const auto d = static_cast<std::uint64_t>(x);
            add(d - 1, decimals);
            add(d, decimals);
            add(d + 1, decimals);
        }
    }
};

TEST(DecimalQuotient, MatchesFromCharsOnRandomAndDelicateDigits) {
    std::mt19937_64 rng(1906);
    cases c;
    for (int i = 0; i < 200000; ++i) {
        std::uint64_t bound = 1;
        for (int d = static_cast<int>(1 + rng() % 19); d > 0; --d) bound *= 10;
        c.add(rng() % bound, static_cast<int>(rng() % 20));
        c.add(ten19 - 1 - rng() % 1000, static_cast<int>(rng() % 20));  // the longest digits
    }
    for (int i = 0; i < 40000; ++i) {
        const int bits = 1 + static_cast<int>(rng() % 54);
        const std::uint64_t m = (rng() >> (64 - bits)) | (std::uint64_t{1} << (bits - 1)) | 1;
        c.add_binary(m, static_cast<int>(rng() % 20));
    }
    // Next to powers of two, where the lower neighbour is half a unit away: the
    // double just below, and the midpoints either side.
    constexpr std::uint64_t top = (std::uint64_t{1} << 53) - 1;
    for (int j = 0; j < 20; ++j) {
        c.add_binary(top, j);
        c.add_binary(2 * top + 1, j);
        c.add_binary(2 * top + 3, j);
    }
    for (int b = 54; b <= 63; ++b) c.add_binary(top << (b - 53), 0);
    std::size_t bad = 0;
    for (std::size_t i = 0; i < c.w.size(); ++i) {
        const std::string text = decimal_text(c.w[i], c.f[i]);
        const double want = from_chars_value(text);
        const double got = textio::decimal_quotient(c.w[i], c.f[i]);
        if (std::bit_cast<std::uint64_t>(got) != std::bit_cast<std::uint64_t>(want) && bad++ < 5)
            ADD_FAILURE() << text << ": " << got << " instead of " << want;
    }
    EXPECT_EQ(bad, 0u) << "of " << c.w.size();
}

TEST(DecimalQuotient, PlainDecimalsOfEveryLengthReadAsFromCharsReadsThem) {
    // Through a read: signs, leading zeros, points at either end, 1 to 21
    // digits, midpoints; several values to a line.
    std::mt19937_64 rng(77);
    std::vector<std::string> texts;
    cases c;
    for (int i = 0; i < 3000; ++i) c.add_binary(rng() >> (10 + rng() % 54) | 1, static_cast<int>(rng() % 8));
    for (std::size_t i = 0; i < c.w.size(); ++i) texts.push_back(decimal_text(c.w[i], c.f[i]));
    for (int i = 0; i < 30000; ++i) {
        const std::size_t digits = 1 + rng() % 21, point = rng() % (digits + 1);
        std::string s;
        for (std::size_t k = 0; k < digits; ++k) {
            if (k == point) s += '.';
            s += static_cast<char>('0' + rng() % 10);
        }
        if (point == digits && rng() % 2) s += '.';
        texts.push_back(s);
    }
    std::size_t bad = 0;
    for (std::size_t i = 0; i + 3 <= texts.size(); i += 3) {
        std::string line;
        for (std::size_t k = 0; k < 3; ++k) {
            line.append(rng() % 2 ? " -" : "  ");
            line.append(texts[i + k]);
        }
        double got[3] = {};
        const textio::target t[] = {textio::real_target(got[0]), textio::real_target(got[1]),
                                    textio::real_target(got[2])};
        textio::read_line_values(line, t);
        std::size_t from = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            from = line.find_first_not_of(' ', from);
            const std::size_t to = std::min(line.find(' ', from), line.size());
            const std::string s = line.substr(from, to - from);
            from = to;
            if (std::bit_cast<std::uint64_t>(got[k]) != std::bit_cast<std::uint64_t>(from_chars_value(s)) && bad++ < 5)
                ADD_FAILURE() << s << " read as " << got[k];
        }
    }
    EXPECT_EQ(bad, 0u);
}

}  // namespace

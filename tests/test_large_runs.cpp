// Large structures, read mostly in bulk and now and then one record at a time:
// the same STRU, refusal and status as the same structure whose every record is
// read one at a time (a leading plus keeps a record from the bulk reader, not
// its value).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support.hpp"

using namespace testing_support;

namespace {

// n atoms of three species on a jittered grid 0.02 apart, 0.1 in from the
// faces of a cell of side `side`; Cartesian with move flags or Direct; now and
// then a record in a form the bulk reader leaves to the one-by-one read (the
// same values), and every 4999th a second value 0 written with a D exponent
// (clear of the rest); `copy` puts a copy of atom copy_of at that place (none
// when 0).
std::string structure(std::size_t n, bool cartesian, std::size_t copy = 0, std::size_t copy_of = 0) {
    std::mt19937_64 rng(n + cartesian);
    const std::size_t per = 64;  // grid points per axis
    const double offset = 0.1, side = 0.02 * per + 2 * offset;
    std::string s = "large\n1.0\n" + std::to_string(side) + " 0 0\n0.001 " + std::to_string(side) + " 0\n0 0 " +
                    std::to_string(side) + "\nSi O Ga\n";
    const std::size_t counts[3] = {n / 3, n / 3, n - 2 * (n / 3)};
    s += std::to_string(counts[0]) + " " + std::to_string(counts[1]) + " " + std::to_string(counts[2]) + "\n";
    s += cartesian ? "Selective dynamics\nCartesian\n" : "Direct\n";
    std::vector<std::string> records(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at[3] = {i % per, i / per % per, i / per / per};
        std::string r;
        for (int k = 0; k < 3; ++k) {
            const double jitter = static_cast<double>(rng() % 1000) * 1e-6;
            double v = (static_cast<double>(at[k]) * 0.02 + jitter + offset) / (cartesian ? 1.0 : side);
            char text[40];
            std::snprintf(text, sizeof text, "  %.16f", v);
            r += k == 1 && i % 4999 == 4998 ? "  0.0D0" : text;
        }
        if (cartesian) r += rng() % 2 ? " T T F" : " F F T";
        records[i] = r;
    }
    if (copy != 0) records[copy] = records[copy_of];
    for (std::size_t i = 0; i < n; ++i) {
        std::string r = records[i];
        switch (rng() % 997) {
            case 0: r += " extra words"; break;
            case 1: r.insert(0, 1, '\t'); break;
            case 2: r += "\r"; break;
            case 3:  // a carriage return between two values
                if (const std::size_t gap = r.find("  ", 2); gap != std::string::npos) r.insert(gap + 1, 1, '\r');
                break;
            default: break;
        }
        s += r + "\n";
    }
    return s;
}

// The structure with every position record written so that the bulk reader
// leaves it to the one-by-one read: a plus before the first value.
std::string one_by_one(const std::string& poscar, bool cartesian) {
    std::string out;
    std::size_t at = 0, record = 0;
    const std::size_t header = cartesian ? 9 : 8;
    while (at < poscar.size()) {
        std::size_t lf = poscar.find('\n', at);
        if (lf == std::string::npos) lf = poscar.size();
        std::string r = poscar.substr(at, lf - at);
        if (record++ >= header) {
            const std::size_t first = r.find_first_not_of(" \t");
            if (first != std::string::npos && r[first] != ',') r.insert(first, 1, '+');
        }
        out += r + "\n";
        at = lf + 1;
    }
    return out;
}

// The structure without its names line, each position followed by its
// species' symbol (the labels then come from these words): the position
// records are the rest of the text after the mode line.
std::string with_symbols_after(const std::string& poscar, bool cartesian) {
    std::string out;
    std::size_t at = 0, record = 0, atom = 0;
    const std::size_t header = cartesian ? 9 : 8, n = 150000;
    const char* symbols[] = {"  Si", " # O1", "\tGa_pv"};
    while (at < poscar.size()) {
        std::size_t lf = poscar.find('\n', at);
        if (lf == std::string::npos) lf = poscar.size();
        std::string r = poscar.substr(at, lf - at);
        at = lf + 1;
        if (record++ == 5) continue;  // the names line
        if (record > header) {
            // Right after the values: before the extra words or a last carriage return.
            std::size_t after = r.find(" extra words");
            if (after == std::string::npos) after = !r.empty() && r.back() == '\r' ? r.size() - 1 : r.size();
            r.insert(after, symbols[std::min<std::size_t>(atom++ / (n / 3), 2)]);
        }
        out += r + "\n";
    }
    return out;
}

TEST(LargeRuns, BulkReadingGivesWhatOneByOneGives) {
    struct variant {
        const char* what;
        bool cartesian;
        std::string poscar;
    } variants[] = {
        {"Cartesian with move flags", true, structure(150000, true)},
        {"Direct", false, structure(150000, false)},
        {"Direct with a copy near the end", false, structure(150000, false, 149990, 70001)},
        {"Cartesian without a names line, a symbol after each position", true,
         with_symbols_after(structure(150000, true), true)},
    };
    for (const auto& v : variants) {
        SCOPED_TRACE(v.what);
        scratch_dir bulk, single;
        bulk.put("POSCAR", v.poscar);
        single.put("POSCAR", one_by_one(v.poscar, v.cartesian));
        run_result a = run_velkorin(bulk.path);
        run_result b = run_velkorin(single.path);
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.out, b.out);
        EXPECT_EQ(a.err, b.err);
        const auto sa = bulk.get("STRU"), sb = single.get("STRU");
        ASSERT_EQ(sa.has_value(), sb.has_value());
        if (sa) {
            EXPECT_EQ(a.status, 0);
            EXPECT_GT(sa->size(), 150000u * 88u);
            EXPECT_TRUE(*sa == *sb);
            EXPECT_EQ(sa->substr(0, sa->find(" \nNUMERICAL")),
                      "#STRU Generated by velkorin.\nATOMIC_SPECIES\nSi  1.00  ./\nO   1.00  ./\nGa  1.00  ./\n");
        } else {
            EXPECT_EQ(a.status, 3);
            EXPECT_EQ(a.out, "   ERROR: atoms 70002 and 149991 overlap. Stop!!!\n");
        }
    }
}

}  // namespace

// The embedded atomic mass table: lookup by symbol, and every standard weight
// checked against an independent table on the machine (Debian's bodr package).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "crystal/elements.hpp"

namespace {

const char* const bodr_elements = "/usr/share/bodr/elements.xml";

// A plain decimal text as an integer count of 1e-9 daltons; false when the text
// is not digits with at most one point.
bool nano(std::string_view text, std::int64_t& out, int& decimals) {
    std::int64_t v = 0;
    int after = -1;
    for (char c : text) {
        if (c == '.' && after < 0) {
            after = 0;
            continue;
        }
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (after >= 0) ++after;
    }
    decimals = after < 0 ? 0 : after;
    if (text.empty() || decimals > 9) return false;
    for (int i = decimals; i < 9; ++i) v *= 10;
    out = v;
    return true;
}

std::int64_t unit_of_last_digit(int decimals) {
    std::int64_t u = 1;
    for (int i = decimals; i < 9; ++i) u *= 10;
    return u;
}

// The uncertainty of each element's standard weight in the abridged 2021 table
// (the abridged table's for the conventional values of interval elements),
// in order of atomic number; empty for a mass number.
struct mass_uncertainty {
    std::string_view symbol, uncertainty;
};
constexpr mass_uncertainty uncertainties[] = {
    {"H", "0.0002"}, {"He", "0.0001"}, {"Li", "0.06"}, {"Be", "0.0001"}, {"B", "0.02"},
    {"C", "0.002"}, {"N", "0.001"}, {"O", "0.001"}, {"F", "0.001"}, {"Ne", "0.001"},
    {"Na", "0.001"}, {"Mg", "0.002"}, {"Al", "0.001"}, {"Si", "0.001"}, {"P", "0.001"},
    {"S", "0.02"}, {"Cl", "0.01"}, {"Ar", "0.16"}, {"K", "0.001"}, {"Ca", "0.004"},
    {"Sc", "0.001"}, {"Ti", "0.001"}, {"V", "0.001"}, {"Cr", "0.001"}, {"Mn", "0.001"},
    {"Fe", "0.002"}, {"Co", "0.001"}, {"Ni", "0.001"}, {"Cu", "0.003"}, {"Zn", "0.02"},
    {"Ga", "0.001"}, {"Ge", "0.008"}, {"As", "0.001"}, {"Se", "0.008"}, {"Br", "0.003"},
    {"Kr", "0.002"}, {"Rb", "0.001"}, {"Sr", "0.01"}, {"Y", "0.001"}, {"Zr", "0.002"},
    {"Nb", "0.001"}, {"Mo", "0.01"}, {"Tc", ""}, {"Ru", "0.02"}, {"Rh", "0.01"},
    {"Pd", "0.01"}, {"Ag", "0.01"}, {"Cd", "0.01"}, {"In", "0.01"}, {"Sn", "0.01"},
    {"Sb", "0.01"}, {"Te", "0.03"}, {"I", "0.01"}, {"Xe", "0.01"}, {"Cs", "0.01"},
    {"Ba", "0.01"}, {"La", "0.01"}, {"Ce", "0.01"}, {"Pr", "0.01"}, {"Nd", "0.01"},
    {"Pm", ""}, {"Sm", "0.02"}, {"Eu", "0.01"}, {"Gd", "0.03"}, {"Tb", "0.01"},
    {"Dy", "0.01"}, {"Ho", "0.01"}, {"Er", "0.01"}, {"Tm", "0.01"}, {"Yb", "0.02"},
    {"Lu", "0.01"}, {"Hf", "0.01"}, {"Ta", "0.01"}, {"W", "0.01"}, {"Re", "0.01"},
    {"Os", "0.03"}, {"Ir", "0.01"}, {"Pt", "0.02"}, {"Au", "0.01"}, {"Hg", "0.01"},
    {"Tl", "0.01"}, {"Pb", "1.1"}, {"Bi", "0.01"}, {"Po", ""}, {"At", ""},
    {"Rn", ""}, {"Fr", ""}, {"Ra", ""}, {"Ac", ""}, {"Th", "0.01"},
    {"Pa", "0.01"}, {"U", "0.01"}, {"Np", ""}, {"Pu", ""}, {"Am", ""},
    {"Cm", ""}, {"Bk", ""}, {"Cf", ""}, {"Es", ""}, {"Fm", ""},
    {"Md", ""}, {"No", ""}, {"Lr", ""}, {"Rf", ""}, {"Db", ""},
    {"Sg", ""}, {"Bh", ""}, {"Hs", ""}, {"Mt", ""}, {"Ds", ""},
    {"Rg", ""}, {"Cn", ""}, {"Nh", ""}, {"Fl", ""}, {"Mc", ""},
    {"Lv", ""}, {"Ts", ""}, {"Og", ""},
};

// The uncertainty of table entry i, checked to be of the same element.
std::string_view uncertainty_of(std::size_t i) {
    static_assert(std::size(uncertainties) == 118);
    EXPECT_EQ(uncertainties[i].symbol, mod_crystal::atomic_masses()[i].symbol);
    return uncertainties[i].uncertainty;
}

struct reference_mass {
    std::string symbol, mass, error;  // error: in units of the mass's last digit, may be empty
};

// The text between `open` and `close` after position at, or empty.
std::string between(const std::string& s, std::size_t at, const std::string& open, const std::string& close,
                    std::size_t limit) {
    std::size_t a = s.find(open, at);
    if (a == std::string::npos || a >= limit) return {};
    a += open.size();
    std::size_t b = s.find(close, a);
    return b == std::string::npos ? std::string{} : s.substr(a, b - a);
}

// Atomic number to symbol, mass and error of each <atom> of the bodr file.
std::map<int, reference_mass> read_bodr(const std::string& xml) {
    std::map<int, reference_mass> out;
    for (std::size_t at = xml.find("<atom id="); at != std::string::npos; at = xml.find("<atom id=", at + 1)) {
        std::size_t end = xml.find("</atom>", at);
        std::string z = between(xml, at, "dictRef=\"bo:atomicNumber\">", "<", end);
        std::size_t mass_tag = xml.find("dictRef=\"bo:mass\"", at);
        if (z.empty() || mass_tag >= end) continue;
        std::size_t tag_end = xml.find('>', mass_tag);
        reference_mass m;
        m.symbol = between(xml, at, "dictRef=\"bo:symbol\" value=\"", "\"", end);
        m.mass = xml.substr(tag_end + 1, xml.find('<', tag_end) - tag_end - 1);
        m.error = between(xml, mass_tag, "errorValue=\"", "\"", tag_end);
        out[std::stoi(z)] = m;
    }
    return out;
}

TEST(AtomicMasses, LookupBySymbol) {
    struct {
        std::string_view symbol, mass;
    } rows[] = {
        {"H", "1.008"},  {"Fe", "55.845"}, {"Si", "28.085"}, {"Ar", "39.95"}, {"Pb", "207.2"},
        {"Tc", "97"},    {"U", "238.03"},  {"Og", "294"},    {"fe", ""},      {"FE", ""},
        {"Fe ", ""},     {"X1", ""},       {"", ""},         {"Xx", ""},      {"D", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(mod_crystal::standard_mass(r.symbol), r.mass) << "'" << r.symbol << "'";
}

TEST(AtomicMasses, EveryEntryIsAPlainPositiveDecimal) {
    auto table = mod_crystal::atomic_masses();
    ASSERT_EQ(table.size(), 118u);
    for (const auto& m : table) {
        std::int64_t v = 0, u = 0;
        int d = 0, du = 0;
        EXPECT_TRUE(nano(m.mass, v, d) && v > 0) << m.symbol << " " << m.mass;
        // A standard weight has its uncertainty; a mass number is a whole number.
        const std::string_view uncertainty = uncertainty_of(static_cast<std::size_t>(&m - table.data()));
        if (uncertainty.empty()) {
            EXPECT_EQ(d, 0) << m.symbol;
        } else {
            EXPECT_TRUE(nano(uncertainty, u, du) && u > 0) << m.symbol;
        }
    }
}

TEST(AtomicMasses, StandardWeightsAgreeWithTheBlueObeliskTable) {
    std::ifstream in(bodr_elements);
    if (!in) GTEST_SKIP() << bodr_elements << " is missing (Debian package bodr; scripts/ensure-tools installs it)";
    std::stringstream s;
    s << in.rdbuf();
    const auto reference = read_bodr(s.str());
    auto table = mod_crystal::atomic_masses();
    int compared = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& ours = table[i];
        const int z = static_cast<int>(i) + 1;
        SCOPED_TRACE(std::string(ours.symbol) + " (" + std::to_string(z) + ")");
        auto it = reference.find(z);
        ASSERT_NE(it, reference.end());
        const reference_mass& ref = it->second;
        const std::string_view uncertainty = uncertainty_of(i);
        if (z <= 112) {  // later ones carry provisional names there
            EXPECT_EQ(ref.symbol, ours.symbol);
        }
        // Both tables agree on which elements have a standard weight: the
        // reference gives a whole mass number for the others.
        EXPECT_EQ(ref.mass.find('.') == std::string::npos, uncertainty.empty()) << ref.mass;
        if (uncertainty.empty()) continue;
        std::int64_t a = 0, b = 0, ua = 0;
        int da = 0, db = 0, dua = 0;
        ASSERT_TRUE(nano(ours.mass, a, da) && nano(ref.mass, b, db) && nano(uncertainty, ua, dua));
        const std::int64_t ub = ref.error.empty() ? 0 : std::stoll(ref.error) * unit_of_last_digit(db);
        // Two values with stated uncertainties agree when they differ by no more than both together.
        EXPECT_LE(std::llabs(a - b), ua + ub) << ours.mass << " +- " << uncertainty << " against " << ref.mass
                                              << " (" << ref.error << ")";
        ++compared;
    }
    EXPECT_EQ(compared, 84);
}

}  // namespace

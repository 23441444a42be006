// The word rules of STRU lines, and the conversion of one word to a number.
#include "mod_stru/stru_words.hpp"

#include <cmath>

#include "crystal/input_text.hpp"
#include "textio/number_scan.hpp"
#include "textio/numeric.hpp"

namespace mod_stru {

namespace {

// Indexed by the value of `section`, in both directions, so the order must match the enum. Slot 0
// is `other`, which has no keyword of its own.
constexpr std::string_view keywords[known_sections] = {
    "", "ATOMIC_SPECIES", "NUMERICAL_ORBITAL", "LATTICE_CONSTANT", "LATTICE_VECTORS", "LATTICE_PARAMETERS",
    "ATOMIC_POSITIONS"};

struct mode_word {
    std::string_view word;
    coordinate_mode mode;
};
constexpr mode_word modes[] = {
    {"Direct", coordinate_mode::direct},
    {"Cartesian", coordinate_mode::cartesian},
    {"Cartesian_au", coordinate_mode::cartesian_au},
    {"Cartesian_angstrom", coordinate_mode::cartesian_angstrom},
    {"Cartesian_angstrom_center_xy", coordinate_mode::cartesian_angstrom_center_xy},
    {"Cartesian_angstrom_center_xz", coordinate_mode::cartesian_angstrom_center_xz},
    {"Cartesian_angstrom_center_yz", coordinate_mode::cartesian_angstrom_center_yz},
    {"Cartesian_angstrom_center_xyz", coordinate_mode::cartesian_angstrom_center_xyz},
};

struct keyword_word {
    std::string_view word;
    atom_keyword k;
};
// Several spellings may share one keyword: v, vel and velocity all give atom_keyword::velocity.
constexpr keyword_word atom_keywords[] = {
    {"m", atom_keyword::move},          {"v", atom_keyword::velocity},    {"vel", atom_keyword::velocity},
    {"velocity", atom_keyword::velocity}, {"mag", atom_keyword::moment},  {"magmom", atom_keyword::moment},
    {"angle1", atom_keyword::angle1},   {"angle2", atom_keyword::angle2}, {"lambda", atom_keyword::lambda},
    {"sc", atom_keyword::constraint},
};

}  // namespace

// A single slash does not start a comment, so `Si 28 ./Si.upf // x` keeps its path and loses only
// what follows it. The size test keeps a slash at the end of the line from reading past it.
std::string_view without_comment(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' || (line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/')) return line.substr(0, i);
    return line;
}

std::string_view next_word(std::string_view text, std::size_t& from) {
    return mod_crystal::next_word(text, from, is_word_blank);
}

std::optional<section> section_of(std::string_view word) {
    // Starts at 1 because an empty word would match the empty text of slot 0 and a blank line
    // would count as a section.
    for (std::size_t s = 1; s < known_sections; ++s)
        if (word == keywords[s]) return static_cast<section>(s);
    bool underscore = false;
    for (char c : word) {
        if (c == '_') underscore = true;
        else if (c < 'A' || c > 'Z') return std::nullopt;
    }
    // Without the underscore rule a species label in capitals, such as H, would start a section.
    // An empty word also ends here.
    if (!underscore) return std::nullopt;
    return section::other;
}

std::string_view section_keyword(section s) { return keywords[static_cast<std::size_t>(s)]; }

// The whole word must match, case included: `direct` gives nullopt.
std::optional<coordinate_mode> mode_of(std::string_view word) {
    for (const mode_word& m : modes)
        if (word == m.word) return m.mode;
    return std::nullopt;
}

atom_keyword atom_keyword_of(std::string_view word) {
    for (const keyword_word& k : atom_keywords)
        if (word == k.word) return k.k;
    return atom_keyword::none;
}

// Tries the plain decimal form first and falls back to the general scan when that does not use up
// the whole word. Either way a partial match such as `1.5x` is not a number.
number_word read_number(std::string_view word, double& v) {
    const char* p = word.data();
    const char* end = p + word.size();
    if (word.empty()) return number_word::not_a_number;
    if (textio::plain_decimal(word_classes.c, p, end, v) == end) return number_word::number;
    textio::number_text n;
    if (!textio::scan_number(p, end, n) || n.last != end) return number_word::not_a_number;
    // The scan accepts these forms, so they have to be turned away here to keep the result finite.
    if (n.f == textio::number_text::form::infinity || n.f == textio::number_text::form::nan)
        return number_word::not_a_number;
    return textio::convert_real(n, v) ? number_word::number : number_word::out_of_range;
}

// Words of digits are converted here exactly; everything else goes through read_number, only to
// choose the kind of failure. n is written only on success.
count_word read_count(std::string_view word, std::int32_t& n) {
    std::string_view digits = word;
    // Takes off one sign only: `+` alone leaves no digits and `++3` leaves a sign, so both fall
    // through to read_number.
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    bool all_digits = !digits.empty();
    for (char c : digits) all_digits = all_digits && textio::is_digit(c);
    if (all_digits) {
        std::uint64_t m = 0;
        for (char c : digits) {
            m = m * 10 + static_cast<std::uint64_t>(c - '0');
            // Tested after each digit, so m never passes 21474836479 and a long run of digits
            // cannot wrap. 2147483647 is accepted and 2147483648 is out of range.
            if (m > 2147483647u) return count_word::out_of_range;
        }
        n = static_cast<std::int32_t>(m);
        return count_word::count;
    }
    double v;
    // The value is dropped: 2.5 and -1 give not_a_count, abc gives not_a_number.
    switch (read_number(word, v)) {
        case number_word::not_a_number: return count_word::not_a_number;
        default: return count_word::not_a_count;  // 1e400 is no count either
    }
}

}  // namespace mod_stru

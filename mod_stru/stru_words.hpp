// The word rules of STRU lines: comments, words, section keywords, coordinate
// modes, atom keywords, and numbers and counts read from one word.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "mod_stru/stru_file.hpp"
#include "textio/scanner.hpp"

namespace mod_stru {

// The line before its comment: `//` or `#` anywhere starts one.
std::string_view without_comment(std::string_view line);

// Words are runs of characters between blanks, tabs and carriage returns.
inline bool is_word_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The classes a plain number of a line is read with: only a word blank ends
// it, so that a number a comment or any other character follows is left to
// the word rules.
inline constexpr textio::classes word_classes = [] {
    textio::classes t{};
    for (const char c : {' ', '\t', '\r'}) t.c[static_cast<unsigned char>(c)] = textio::c_blank;
    return t;
}();

// The first word at or after `from`, moving `from` past it; empty at the end.
std::string_view next_word(std::string_view text, std::size_t& from);

// The six sections the reader knows, and any other keyword's.
enum class section : std::uint8_t { other, species, orbital, constant, vectors, parameters, positions };
inline constexpr std::size_t known_sections = 7;

// The section a first word starts: a known keyword; any other word of capital
// letters and underscores, with an underscore and no digit, starts an `other`
// section; nullopt for a word that starts none.
std::optional<section> section_of(std::string_view word);

// The keyword of a known section.
std::string_view section_keyword(section s);

std::optional<coordinate_mode> mode_of(std::string_view word);

// The keywords an atom line may give after its coordinates.
enum class atom_keyword : std::uint8_t { none, move, velocity, moment, angle1, angle2, lambda, constraint };
atom_keyword atom_keyword_of(std::string_view word);

// A word read as a finite number: the free-format number forms, whole word,
// without INF and NAN; out of range only beyond the largest double (a magnitude
// below the smallest is a zero of its sign).
enum class number_word : std::uint8_t { number, not_a_number, out_of_range };
number_word read_number(std::string_view word, double& v);

// An atom count: decimal digits, a + before them allowed. not_a_count for any
// other number (-1, 2.5); out_of_range beyond 2^31 - 1.
enum class count_word : std::uint8_t { count, not_a_count, not_a_number, out_of_range };
count_word read_count(std::string_view word, std::int32_t& n);

}  // namespace mod_stru

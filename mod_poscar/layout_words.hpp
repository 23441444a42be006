// The word rules behind the layout checks of the reader, as pure functions on
// record texts: words, numbers-to-be, name and count words with their comments,
// the records that carry wrapped names and counts, and the not-a-text-file test.
#pragma once
#include <cstddef>
#include <string_view>

#include "crystal/input_text.hpp"

namespace mod_poscar {

// A word is a run of characters between spaces, tabs and commas. next_word
// gives the first word at or after `from` and moves `from` past it; empty when
// the text has no more words.
std::string_view next_word(std::string_view text, std::size_t& from);

// The first character that is not a space or a tab (0 when there is none).
char first_character(std::string_view record);

// What a refusal quotes of a word: its first 20 bytes.
std::string_view quoted_word(std::string_view word);

// The words right after the scale value on its record that begin like a
// number, counted up to the first word that does not; the first two of them in
// `first` (when there are that many).
std::size_t further_factors(std::string_view rest, std::string_view (&first)[2]);

// Names on a names record: its words, each cut at its first slash, a word that
// is all suffix not counted, up to a word that begins with ! or #.
std::size_t count_names(std::string_view record);

// Where the comment of a names record begins (the first word that begins with
// ! or #), or the record's size.
std::size_t names_comment(std::string_view record);

// The comment of a counts record: from the first word that does not begin like
// a number to the end. After a comment that does not begin with ! or #, a word
// that begins like a number is no comment but a misplaced count: `stray` is
// then the comment's first word.
struct counts_comment {
    std::size_t start;        // the record's size when there is no comment
    std::string_view stray;   // empty unless the record is refused
    std::size_t counts = 0;   // words before the comment
};
counts_comment find_counts_comment(std::string_view record);

// Names and counts wrapped over several records, 20 to a record: the records
// after the lattice taken one at a time, the first being the names record.
// Each record after it continues the names when the last names record held
// exactly 20 names and it starts with an ASCII letter; the first that does not
// is the counts record; with more than 20 names, the records after that whose
// first word begins like a number continue the counts until there are as many
// count words as names. take_species_record says whether the record belongs to
// them; once one does not, or nothing more can, `done` is set.
inline constexpr std::size_t names_per_record = 20;
struct species_records {
    std::size_t names_records = 0, counts_records = 0;
    std::size_t names = 0;       // counted so far
    std::size_t last_names = 0;  // on the last names record
    std::size_t counts = 0;      // count words so far
    bool done = false;
};
enum class species_record { names, counts, other };
species_record take_species_record(species_records& s, std::string_view record);

// Shared with the STRU reader.
using mod_crystal::begins_like_number;
using mod_crystal::is_plain_text;
using mod_crystal::text_probe_bytes;

}  // namespace mod_poscar

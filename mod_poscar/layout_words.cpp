// The word rules behind the layout checks of the reader.
#include "mod_poscar/layout_words.hpp"

#include "crystal/input_text.hpp"
#include "textio/numeric.hpp"

namespace mod_poscar {

namespace {

using textio::is_digit;
using textio::is_letter;

bool is_break(char c) { return c == ' ' || c == '\t' || c == ','; }
// Needs a non-empty word, since front() has no meaning on an empty one; the loops below test for
// that first.
bool opens_comment(std::string_view word) { return word.front() == '!' || word.front() == '#'; }

}  // namespace

std::string_view next_word(std::string_view text, std::size_t& from) {
    return mod_crystal::next_word(text, from, is_break);
}

// A comma is not skipped here, although it separates words: ",Fe" gives ',' and so does not count
// as starting with a letter.
char first_character(std::string_view record) {
    for (char c : record)
        if (c != ' ' && c != '\t') return c;
    return '\0';
}

std::string_view quoted_word(std::string_view word) { return word.substr(0, 20); }

std::size_t further_factors(std::string_view rest, std::string_view (&first)[2]) {
    std::size_t n = 0, at = 0;
    for (std::string_view w = next_word(rest, at); !w.empty() && begins_like_number(w); w = next_word(rest, at)) {
        // Counting goes on past two, so the caller can tell two factors from more; entries of
        // `first` beyond the count keep their old values.
        if (n < 2) first[n] = w;
        ++n;
    }
    return n;
}

std::size_t names_comment(std::string_view record) {
    std::size_t at = 0;
    // The offset is a pointer difference, which works because each word is a view into record: "Fe
    // O ! x" gives 5.
    for (std::string_view w = next_word(record, at); !w.empty(); w = next_word(record, at))
        if (opens_comment(w)) return static_cast<std::size_t>(w.data() - record.data());
    return record.size();
}

std::size_t count_names(std::string_view record) {
    std::size_t n = 0, at = 0;
    for (std::string_view w = next_word(record, at); !w.empty() && !opens_comment(w); w = next_word(record, at))
        if (w.front() != '/') ++n;  // a word that is all hash suffix names nothing
    return n;
}

counts_comment find_counts_comment(std::string_view record) {
    counts_comment c{record.size(), {}};
    std::size_t at = 0;
    std::string_view w = next_word(record, at);
    for (; !w.empty() && begins_like_number(w); w = next_word(record, at)) ++c.counts;
    if (w.empty()) return c;
    c.start = static_cast<std::size_t>(w.data() - record.data());
    // After a marked comment numbers are free text, so the search for a misplaced count is
    // skipped.
    if (opens_comment(w)) return c;
    // "4 4 atoms 8" ends here with counts 2, start 4 and stray "atoms", because 8 begins like a
    // number.
    for (std::string_view later = next_word(record, at); !later.empty(); later = next_word(record, at)) {
        if (begins_like_number(later)) {
            c.stray = w;
            break;
        }
    }
    return c;
}

species_record take_species_record(species_records& s, std::string_view record) {
    if (s.done) return species_record::other;
    // With 45 names the records hold 20, 20 and 5; the 5 ends the names, so the next record is
    // taken as counts.
    if (s.names_records == 0 ||
        (s.counts_records == 0 && s.last_names == names_per_record && is_letter(first_character(record)))) {
        ++s.names_records;
        s.last_names = count_names(record);
        s.names += s.last_names;
        return species_record::names;
    }
    // Only later counts records are tested for a leading number; the first is accepted whatever it
    // holds.
    if (s.counts_records > 0) {
        std::size_t at = 0;
        if (!begins_like_number(next_word(record, at))) {
            s.done = true;
            return species_record::other;
        }
    }
    ++s.counts_records;
    s.counts += find_counts_comment(record).counts;
    // Up to 20 names allow a single counts record, even one with too few counts.
    s.done = s.names <= names_per_record || s.counts >= s.names;
    return species_record::counts;
}

}  // namespace mod_poscar

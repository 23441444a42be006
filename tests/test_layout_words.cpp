// The word rules of the layout checks on strings: words, what begins like a
// number, scale factors, names and counts with their comments, wrapped names
// and counts, and the not-a-text-file test.
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "mod_poscar/layout_words.hpp"

using namespace mod_poscar;

namespace {

// The words of a text joined by '|'.
std::string words(std::string_view text) {
    std::string out;
    std::size_t at = 0;
    // The position in at carries from one call to the next, and an empty word means the text is
    // used up. Repeated separators therefore can't yield empty words: "  Ga,,N\t\tO  " comes back
    // as Ga|N|O.
    for (std::string_view w = next_word(text, at); !w.empty(); w = next_word(text, at)) {
        if (!out.empty()) out += '|';
        out += w;
    }
    return out;
}

// Quotes don't hold a word together: 'Ga N' splits at its blank and each half keeps its quote
// mark.
TEST(LayoutWords, WordsAreRunsBetweenSpacesTabsAndCommas) {
    struct case_ {
        std::string_view text, want;
    } cases[] = {
        {"", ""},
        {" \t, ,", ""},
        {"Ga N", "Ga|N"},
        {"  Ga,,N\t\tO  ", "Ga|N|O"},
        {"1,2", "1|2"},
        {"Re/5e0 S/0f", "Re/5e0|S/0f"},
        {"a\rb c\r", "a\rb|c\r"},  // a carriage return is no break
        {"'Ga N'", "'Ga|N'"},
    };
    for (const auto& c : cases) EXPECT_EQ(words(c.text), c.want) << '[' << c.text << ']';
}

TEST(LayoutWords, BeginsLikeANumber) {
    // H2O is the one word here that must fail; the others need only a numeric start, so 5x and
    // 2*0.5 pass although neither is a plain number.
    for (std::string_view w : {"5", "0", "-0.5", ".5", "+.5", "-.5", "+5", "2/", "2*0.5", "1e5", "5x", "H2O"})
        EXPECT_EQ(begins_like_number(w), w != "H2O") << w;
    // At most one sign, then at most one point, and then a digit must follow: -.5 passes above,
    // while .-5 has the order wrong and +-5 has two signs.
    for (std::string_view w : {"", "-", "+", ".", "--", "...", "-x", "..5", "+-5", ".-5", "-+.5", "x5", "!1", "/2", "(1"})
        EXPECT_FALSE(begins_like_number(w)) << w;
}

// A comma is returned as a character here, although next_word treats it as a separator. A blank
// text gives the NUL character.
TEST(LayoutWords, FirstCharacterSkipsSpacesAndTabsOnly) {
    EXPECT_EQ(first_character("  \tFe"), 'F');
    EXPECT_EQ(first_character(",Fe"), ',');
    EXPECT_EQ(first_character("\rFe"), '\r');
    EXPECT_EQ(first_character(" \t "), '\0');
    // A quoted word is cut to its first 20 characters, so the 26 letters end at t; shorter words
    // stay whole.
    EXPECT_EQ(quoted_word("abcdefghijklmnopqrstuvwxyz"), "abcdefghijklmnopqrst");
    EXPECT_EQ(quoted_word("two"), "two");
}

// The input is what follows the first factor on its line. Counting stops at the first word that
// does not begin like a number, so " 2 x 4" gives 1, and a leading slash gives 0.
TEST(LayoutWords, FurtherScaleFactorsAreTheLeadingNumberWords) {
    struct case_ {
        std::string_view rest;
        std::size_t n;
        std::string_view first, second;
    } cases[] = {
        {"", 0, "", ""},
        {" scale", 0, "", ""},
        {" ! note", 0, "", ""},
        {" -- comment", 0, "", ""},
        {"/ 2 3", 0, "", ""},   // the slash that ended the scale's read
        {"/2 3", 0, "", ""},
        {",5", 1, "5", ""},       // 2,5
        {" 1.0", 1, "1.0", ""},
        {" 1.0 2.0", 2, "1.0", "2.0"},
        {" 2/ 3", 2, "2/", "3"},  // a word such as 2/ counts, and later words still count
        {",1.0,2.0 ! x y", 2, "1.0", "2.0"},
        {" 2 3 4", 3, "2", "3"},
        {" 2 x 4", 1, "2", ""},
    };
    for (const auto& c : cases) {
        // Two slots suffice for any count: " 2 3 4" returns 3 but hands back only 2 and 3.
        // Declared inside the loop, the slots start empty for each case, so an unfilled one
        // compares equal to "".
        std::string_view first[2];
        EXPECT_EQ(further_factors(c.rest, first), c.n) << '[' << c.rest << ']';
        EXPECT_EQ(first[0], c.first) << '[' << c.rest << ']';
        EXPECT_EQ(first[1], c.second) << '[' << c.rest << ']';
    }
}

// The comment value is the offset of the word that opens the comment, or the length of the record
// when there is none: 5 for "Ga N # two species", where # stands at offset 5, and 13 for the
// padded "   Ga    N   ".
TEST(LayoutWords, NamesCountedWithSlashCutsAndComments) {
    struct case_ {
        std::string_view record;
        std::size_t names, comment;
    } cases[] = {
        {"Ga N", 2, 4},
        {"   Ga    N   ", 2, 13},
        {"Re/5e0f28cc669  S/0fc7481fb069  Ga_d/a60ddf36e", 3, 46},
        {"Fe /abc O", 2, 9},  // a word that is all suffix names nothing
        {"Ga N # two species", 2, 5},
        {"Ga N !Mo", 2, 5},
        {"Ga! N", 2, 5},      // only a word that begins with ! or # opens a comment
        {"#Ga N", 0, 0},
        {"Ga,N,,O", 3, 7},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(count_names(c.record), c.names) << '[' << c.record << ']';
        EXPECT_EQ(names_comment(c.record), c.comment) << '[' << c.record << ']';
    }
}

// The start is the offset of the first word that does not begin like a number, or the record's
// length. That word is stray only if a number-like word follows it and it does not open a comment
// with ! or #: "1 two 3" reports two, "1 two" and "1 1 # 2 atoms" report nothing. Words are
// counted without expanding repeats, so "2*1 3" holds 2 counts.
TEST(LayoutWords, CountsCommentAndTheMisplacedCount) {
    struct case_ {
        std::string_view record;
        std::size_t start, counts;
        std::string_view stray;
    } cases[] = {
        {"4 2", 3, 2, ""},
        {"4 2 H2O", 4, 2, ""},
        {"1 1 # 2 atoms", 4, 2, ""},
        {"1 1 !2 3", 4, 2, ""},
        {"1 two", 2, 1, ""},
        {"1 two 3", 2, 1, "two"},
        {"1 two three 3.5", 2, 1, "two"},
        {"1 -- 2", 2, 1, "--"},
        {"Direct", 0, 0, ""},
        {"  1,2 x", 6, 2, ""},
        {"2*1 3", 5, 2, ""},
        {"", 0, 0, ""},
    };
    for (const auto& c : cases) {
        const counts_comment k = find_counts_comment(c.record);
        EXPECT_EQ(k.start, c.start) << '[' << c.record << ']';
        EXPECT_EQ(k.counts, c.counts) << '[' << c.record << ']';
        EXPECT_EQ(k.stray, c.stray) << '[' << c.record << ']';
    }
}

// A record of n copies of a word, each after three blanks.
std::string many(std::size_t n, const std::string& word) {
    std::string r;
    for (std::size_t i = 0; i < n; ++i) r += "   " + word;
    return r;
}

TEST(LayoutWords, WrappedNamesAndCounts) {
    // Twenty words make a full record, the size at which names may run on; the 19-word record sits
    // just below that limit.
    const std::string n20 = many(20, "Fe"), n5 = many(5, "Cr"), n19 = many(19, "Fe");
    const std::string c20 = many(20, "1"), c5 = many(5, "2"), c4 = many(4, "2");
    // The names and counts are totals over all records taken, and done tells whether the split is
    // settled. With 25 names and only 20 counts so far, another counts record may still follow, so
    // done stays false.
    struct case_ {
        const char* what;
        std::vector<std::string> records;
        std::size_t names_records, counts_records, names, counts;
        bool done;
    } cases[] = {
        {"one names record, one counts record", {"Ga N", "1 2", "Direct"}, 1, 1, 2, 2, true},
        {"20 names and a counts record: nothing continues", {n20, c20, "1 1"}, 1, 1, 20, 20, true},
        {"20 names, counts of fewer: nothing continues", {n20, "1 1", "1 1"}, 1, 1, 20, 2, true},
        {"19 names before a record of letters: that is the counts", {n19, "Direct"}, 1, 1, 19, 0, true},
        {"25 names over two records, 25 counts over two", {n20, n5, c20, c5, "Direct"}, 2, 2, 25, 25, true},
        {"the counts continue only with a number first", {n20, n5, c20, "Direct", c5}, 2, 1, 25, 20, true},
        {"counts that stop short on a record with a comment", {n20, n5, c20, c4 + " # rest", "Direct"}, 2, 2, 25, 24, true},
        {"names continue after leading blanks", {n20, "  " + n5, c20}, 2, 1, 25, 20, false},
        {"names continue only with a letter first", {n20, "'Cr' 'Ni'", c20}, 1, 1, 20, 0, true},
        {"after a record of fewer than 20 names the next is the counts", {n20, n19, "Fe", c20}, 2, 2, 39, 20, false},
        {"40 names, then a counts record of digits", {n20, n20, c20, c20, "Direct"}, 2, 2, 40, 40, true},
        {"a comment does not count as names", {n20 + " # twenty", n5, c20, c5}, 2, 2, 25, 25, true},
        {"a names record of 20 at the end of what is given", {n20}, 1, 0, 20, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // As the reader takes them: the names record, then one record at a
        // time until the split is decided (or the records given run out).
        species_records s;
        // The first record is taken whatever done says; after that, done is checked before each
        // record, so records beyond the decision are never handed over. The state accumulates,
        // which is why each case needs a new one.
        for (std::size_t k = 0; k < c.records.size() && (k == 0 || !s.done); ++k) take_species_record(s, c.records[k]);
        EXPECT_EQ(s.names_records, c.names_records);
        EXPECT_EQ(s.counts_records, c.counts_records);
        EXPECT_EQ(s.names, c.names);
        EXPECT_EQ(s.counts, c.counts);
        EXPECT_EQ(s.done, c.done);
    }
}

// The s suffix keeps the embedded NUL bytes; a plain literal would end at the first one when
// converted to a string.
TEST(LayoutWords, PlainTextTest) {
    using namespace std::string_literals;
    // Long enough to place a NUL on either side of the limit: after 4095 characters it is byte
    // 4096 and is still found, after 4096 it is byte 4097 and goes unnoticed.
    const std::string text(5000, 'x');
    struct case_ {
        const char* what;
        std::string start;
        bool plain;
    } cases[] = {
        {"empty", "", true},
        {"text", "Si\n1.0\n", true},
        {"UTF-16 little-endian mark", "\xFF\xFE"s + "S\0i\0"s, false},
        {"UTF-16 big-endian mark", "\xFE\xFF"s + "\0S\0i"s, false},
        {"a mark alone", "\xFF\xFE"s, false},
        {"UTF-8 mark", "\xEF\xBB\xBFSi\n"s, true},
        {"NUL at byte 1", "\0Si"s, false},
        {"NUL at byte 4096", text.substr(0, 4095) + "\0"s, false},
        {"NUL at byte 4097", text.substr(0, 4096) + "\0"s, true},
        {"one FF", "\xFF"s, true},
    };
    for (const auto& c : cases) EXPECT_EQ(is_plain_text(c.start), c.plain) << c.what;
}

}  // namespace

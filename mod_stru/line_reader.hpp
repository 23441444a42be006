// The STRU reader's walk over the lines of its input (not for use outside the
// reader): lines without their comments, a line given back, the refusals and
// the read failure raised at the current line.
#pragma once
#include <cstdint>
#include <string_view>

#include "mod_stru/stru_words.hpp"
#include "mod_stru/where_line.hpp"
#include "textio/connections.hpp"

namespace mod_stru {

struct line_reader {
    textio::input_file* in = nullptr;
    std::string_view name;  // how texts name the input
    std::string_view text;  // the current line without its comment
    std::uint64_t line = 0;  // its number
    bool held = false;       // the current line is given back: the next line is it
    reading now;             // what is being read

    // The next record as it is, or false at the end of the input.
    bool next_record(std::string_view& record);
    // The next line that holds a word outside its comment (into text), or false at the end.
    bool next_line();
    void hold() { held = true; }
    // The first word of the current line.
    std::string_view first_word() const {
        std::size_t at = 0;
        return next_word(text, at);
    }
    // The line number an ending at the end of the input is told with.
    std::uint64_t end_line() const { return textio::records_taken(*in) + 1; }

    // The word where a number belongs, as its number: a word that is none is
    // refused, one out of range is read failure 64.
    double number(std::string_view word) const;
    // A word where a number belongs that is out of range: read failure 64 with
    // the line that says where.
    [[noreturn]] void out_of_range(std::string_view word) const;
};

// A word as refusals quote it: its first 20 bytes.
inline std::string_view quoted(std::string_view word) { return word.substr(0, 20); }

}  // namespace mod_stru

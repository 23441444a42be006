// The walk over a STRU's lines, and the read failure with the line that says where.
#include "mod_stru/line_reader.hpp"

#include <utility>

#include "mod_stru/refusals.hpp"
#include "textio/io_failure.hpp"

namespace mod_stru {

bool line_reader::next_record(std::string_view& record) {
    try {
        if (!textio::next_record(*in, record)) return false;
    } catch (textio::io_failure& f) {
        // A record over the bound carries its unit and line; the line says where.
        if (f.number == textio::out_of_memory && f.unit == textio::unit_of(*in)) f.where = too_long_line(name, f.line, now);
        throw;
    }
    line = textio::records_taken(*in);
    return true;
}

bool line_reader::next_line() {
    if (held) {
        held = false;
        return true;
    }
    std::string_view record;
    while (next_record(record)) {
        text = without_comment(record);
        for (char c : text)
            if (!is_word_blank(c)) return true;
    }
    text = {};
    line = end_line();
    return false;
}

double line_reader::number(std::string_view word) const {
    double v = 0.0;
    switch (read_number(word, v)) {
        case number_word::number: break;
        case number_word::not_a_number: textio::refuse(refusals::not_a_number, quoted(word), line, name);
        case number_word::out_of_range: out_of_range(word);
    }
    return v;
}

void line_reader::out_of_range(std::string_view word) const {
    textio::io_failure f;
    f.number = textio::conversion_error;
    f.unit = textio::unit_of(*in);
    f.file = textio::file_of(*in);
    f.line = line;
    f.value = std::string(word.substr(0, textio::failed_value_bytes));
    f.where = out_of_range_line(name, line, now, word);
    textio::raise_io_failure(std::move(f));
}

}  // namespace mod_stru

// JSON text of the report lines: string escaping and the object of one input.
#include "velkorin/cli/report_json.hpp"

#include <charconv>

#include "velkorin/cli/command_texts.hpp"
#include "velkorin/conversion/run.hpp"

namespace velkorin {

namespace {

// Length of the valid UTF-8 sequence at text[i], or 0.
std::size_t utf8_length(std::string_view text, std::size_t i) {
    // Plain char may be signed, and then bytes from 0x80 up would be negative and fail the range
    // tests below.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = b(i);
    // The lead byte gives the length. 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could
    // only start overlong forms, and 0xF5 and up lie past the last code point, so all of these
    // give 0.
    std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((b(i + k) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and values past U+10FFFF.
    if (n == 3 && ((c == 0xE0 && b(i + 1) < 0xA0) || (c == 0xED && b(i + 1) >= 0xA0))) return 0;
    // F0 8F BF BF would be U+FFFF, which fits in three bytes; F4 90 80 80 would be U+110000, one
    // past the end.
    if (n == 4 && ((c == 0xF0 && b(i + 1) < 0x90) || (c == 0xF4 && b(i + 1) >= 0x90))) return 0;
    return n;
}

// The report's word for where the labels came from; empty when unknown.
std::string_view labels_from_text(label_origin from) {
    switch (from) {
        case label_origin::names_line: return texts::labels_from_names_line;
        case label_origin::elements: return texts::labels_from_elements;
        case label_origin::potcar: return texts::labels_from_potcar_file;
        case label_origin::positions: return texts::labels_from_position_lines;
        case label_origin::title: return texts::labels_from_title_words;
        case label_origin::numbered: return texts::labels_from_none;
        case label_origin::stru: return texts::labels_from_stru;
        case label_origin::unknown: break;
    }
    return {};
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    // The loop header does not advance i: a multibyte character moves it by its whole length,
    // other bytes by one.
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else if (c >= 0x80) {
            const std::size_t n = utf8_length(text, i);
            if (n == 0) {
                // Only the one bad byte is replaced and the next is judged afresh: E2 82 41
                // becomes two U+FFFD and then the letter A.
                out += "\xEF\xBF\xBD";
                ++i;
                continue;
            }
            out.append(text.substr(i, n));
            i += n;
            continue;
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
}

void append_report_line(std::string& out, std::string_view input, std::string_view output, bool wrote,
                        const outcome& o) {
    out += "{\"input\": ";
    append_json_string(out, input);
    out += ", \"output\": ";
    if (wrote) {
        append_json_string(out, output);
    } else {
        out += "null";
    }
    // A 32-bit status needs at most 11 characters, sign included. to_chars writes no terminating
    // null, so the text is bounded by end.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, o.status).ptr;
    out += ", \"status\": ";
    if (o.not_started) {
        out += "null";
    } else {
        out.append(digits, end);
    }
    out += ", \"message\": ";
    std::string message = o.message;
    // The line feed joining the two parts is escaped by append_json_string, so the object still
    // takes one line of the report.
    if (!o.where.empty()) message += "\n" + o.where;
    append_json_string(out, message);
    out += ", \"labels_from\": ";
    const std::string_view from = labels_from_text(o.labels);
    if (from.empty()) {
        out += "null";
    } else {
        append_json_string(out, from);
    }
    if (o.dropped != 0) {
        // Only a STRU input can hold what its POSCAR does not carry: no other line gets the key.
        out += ", \"dropped\": [";
        // Empty before the first item and a comma after it, so two items give ["a", "b"] with no
        // trailing comma.
        const char* between = "";
        for (const std::string_view item : dropped_items(o.dropped, texts::dropped_moments)) {
            out += between;
            append_json_string(out, item);
            between = ", ";
        }
        out += ']';
    }
    // This is the one raw line feed of the object, so a reader can split the report at line ends.
    out += "}\n";
}

}  // namespace velkorin

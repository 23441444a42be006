// Free-format value reading: list-directed reads of reals, integers, flags and
// texts from the records of a file unit or from an in-memory line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace textio {

struct target {
    enum class kind : std::uint8_t { real, integer, flag, text };
    kind k;
    void* p;
    std::size_t len = 0;  // text targets: length in characters
    // Strict values (syntax failure 59 otherwise): a real or an integer only a
    // finite number not directly followed by a slash (1/2 reads like a
    // fraction), never a flag word; a flag only T, F, TRUE or FALSE in any case,
    // bare or between full stops, or such a number.
    bool strict = false;
};

inline target real_target(double& v) { return {target::kind::real, &v}; }
inline target integer_target(std::int32_t& v) { return {target::kind::integer, &v}; }
inline target flag_target(std::int32_t& v) { return {target::kind::flag, &v}; }
inline target text_target(char* p, std::size_t n) { return {target::kind::text, p, n}; }
inline target strict_real_target(double& v) { return {target::kind::real, &v, 0, true}; }
inline target strict_integer_target(std::int32_t& v) { return {target::kind::integer, &v, 0, true}; }
inline target strict_flag_target(std::int32_t& v) { return {target::kind::flag, &v, 0, true}; }

// Starts at the next record of the unit and runs over as many records as the
// targets need; the rest of the last record used is discarded.
void read_values(int unit, std::span<const target> targets);

// read_values that also gives the rest of the last record it used, from where
// the read ended (a slash that ended it included). The view stays valid until
// the next read of the unit.
std::string_view read_values_rest(int unit, std::span<const target> targets);

// Values from the next record alone, every one given: false, the read given
// up, when the record ends before the last target is filled (an empty or blank
// record, or a quoted value or pair still open at its end), when a slash ends
// the read before then, or when a null value falls to a real, integer or text
// target (a null flag keeps its value). Within the record every other rule of
// read_values holds. `rest`, when given, receives the rest of the record from
// where a complete read ended; it stays valid until the next read of the unit.
bool read_record_values(int unit, std::span<const target> targets, std::string_view* rest = nullptr);

// read_record_values on the next record that is not blank: empty records and
// records of blanks before it are passed over; none left is end of file (24).
bool read_filled_record_values(int unit, std::span<const target> targets);

// A text taken from the unit's current record (a word of it) read as values
// of that record: its end is the end of the source, and failures name the
// unit and the record's line.
void read_text_values(int unit, std::string_view text, std::span<const target> targets);

// Position records in bulk (bulk_rows.cpp): up to `rows` records that each
// hold, after any blanks, `reals` reals and then `flags` flags (at most 8
// values) in their plain forms (decimal numbers without exponent letters other
// than E, flag words of T or F), stored as read_values would store them, row r
// at real_out[r * reals] and flag_out[r * flags]. Stops before the first record
// that holds anything else, for read_values to take, at the end of the file, or
// after `rows`; returns the records read. The row it stops at may hold values
// stored before the stop: a caller reading that row another way sets it first.
// `rests`, when given (room for `rows`), receives each record read from the end
// of its values on; the rows then come from the records held at the call (fewer
// at the end of a block), and the views stay valid until the next read of the
// unit.
std::size_t read_plain_rows(int unit, std::size_t rows, std::size_t reals, double* real_out, std::size_t flags,
                            std::int32_t* flag_out, std::string_view* rests = nullptr);

// Reads the line as the one record of a source of its own (unit -5, file
// "Internal List-Directed Read"). The whole view is the record, trailing blanks
// included.
void read_line_values(std::string_view line, std::span<const target> targets);

// The next record, whole. The view stays valid until the next read of the unit.
std::string_view read_record(int unit);

}  // namespace textio

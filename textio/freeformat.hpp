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
};

inline target real_target(double& v) { return {target::kind::real, &v}; }
inline target integer_target(std::int32_t& v) { return {target::kind::integer, &v}; }
inline target flag_target(std::int32_t& v) { return {target::kind::flag, &v}; }
inline target text_target(char* p, std::size_t n) { return {target::kind::text, p, n}; }

// Starts at the next record of the unit and runs over as many records as the
// targets need; the rest of the last record used is discarded.
void read_values(int unit, std::span<const target> targets);

// read_values that also gives the rest of the last record it used, from where
// the read ended (a slash that ended it included). The view stays valid until
// the next read of the unit.
std::string_view read_values_rest(int unit, std::span<const target> targets);

// Values from the next record alone: false, the read given up, when the record
// ends before the last target is filled (an empty or blank record, or a quoted
// value or pair still open at its end). Within the record every rule of
// read_values holds: a slash ends the read, nulls leave their targets alone.
bool read_record_values(int unit, std::span<const target> targets);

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
std::size_t read_plain_rows(int unit, std::size_t rows, std::size_t reals, double* real_out, std::size_t flags,
                            std::int32_t* flag_out);

// Reads the line as the one record of a source of its own (unit -5, file
// "Internal List-Directed Read"). The whole view is the record, trailing blanks
// included.
void read_line_values(std::string_view line, std::span<const target> targets);

// The next record, whole. The view stays valid until the next read of the unit.
std::string_view read_record(int unit);

}  // namespace textio

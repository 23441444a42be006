// The reads of free-format input: values from a file unit (over records, from
// one record, or from a text of its current record) or from an in-memory line,
// a whole record, the first character of a record.
#include "textio/freeformat.hpp"

#include "textio/scanner.hpp"

namespace textio {

void read_values(int unit, std::span<const target> targets) {
    input_file& in = input_unit(unit);
    scanner s(file_classes, &in, unit);
    if (!next_record(in, s.rec)) s.fail(end_of_file);
    scan(s, targets);
}

std::string_view read_values_rest(int unit, std::span<const target> targets) {
    input_file& in = input_unit(unit);
    scanner s(file_classes, &in, unit);
    if (!next_record(in, s.rec)) s.fail(end_of_file);
    scan(s, targets);
    return s.rec.substr(s.pos);
}

namespace {

bool scan_one_record(scanner& s, std::span<const target> targets) {
    s.ending = at_record_end::incomplete;
    try {
        scan(s, targets);
    } catch (const record_incomplete&) {
        return false;
    }
    return true;
}

}  // namespace

bool read_record_values(int unit, std::span<const target> targets, std::string_view* rest) {
    input_file& in = input_unit(unit);
    scanner s(file_classes, &in, unit);
    if (!next_record(in, s.rec)) s.fail(end_of_file);
    if (!scan_one_record(s, targets)) return false;
    if (rest != nullptr) *rest = s.rec.substr(s.pos);
    return true;
}

bool read_filled_record_values(int unit, std::span<const target> targets) {
    input_file& in = input_unit(unit);
    scanner s(file_classes, &in, unit);
    // Blank records are passed over as a read over records passes them.
    if (!next_record(in, s.rec) || !s.skip_blanks()) s.fail(end_of_file);
    return scan_one_record(s, targets);
}

void read_text_values(int unit, std::string_view text, std::span<const target> targets) {
    scanner s(file_classes, &input_unit(unit), unit);
    s.ending = at_record_end::source_end;
    s.rec = text;
    scan(s, targets);
}

void read_line_values(std::string_view line, std::span<const target> targets) {
    scanner s(line_classes, nullptr, unit_internal);
    s.rec = line;
    scan(s, targets);
}

std::string_view read_record(int unit) {
    input_file& in = input_unit(unit);
    std::string_view r;
    if (!next_record(in, r)) {
        io_failure f;
        f.number = end_of_file;
        f.unit = unit;
        f.file = file_of(in);
        f.line = records_taken(in) + 1;
        raise_io_failure(std::move(f));
    }
    return r;
}

}  // namespace textio

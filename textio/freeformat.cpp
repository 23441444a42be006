// Placeholder until the free-format reads land.
#include "textio/freeformat.hpp"

#include "textio/connections.hpp"
#include "textio/io_failure.hpp"

namespace textio {

void read_values(int unit, std::span<const target>) { raise_io_failure(syntax_error, unit, connection_file(unit)); }
void read_line_values(std::string_view, std::span<const target>) {
    raise_io_failure(syntax_error, unit_internal, "Internal List-Directed Read");
}
std::string_view read_record(int unit) {
    input_file& in = input_unit(unit);
    std::string_view r;
    if (!next_record(in, r)) raise_io_failure(end_of_file, unit, file_of(in));
    return r;
}
void read_record_text(int unit, std::span<char> out) {
    std::string_view r = read_record(unit);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = i < r.size() ? r[i] : ' ';
}
void read_record_char(int unit, char& c) {
    std::string_view r = read_record(unit);
    c = r.empty() ? ' ' : r[0];
}

}  // namespace textio

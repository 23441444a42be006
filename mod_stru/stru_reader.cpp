// The reader of STRU: the plain-text test, then the sections in the order the
// file gives them (each at most once; other keywords' sections passed over),
// then the checks of the whole.
#include "mod_stru/stru_reader.hpp"

#include "crystal/input_text.hpp"
#include "mod_stru/checks.hpp"
#include "mod_stru/line_reader.hpp"
#include "mod_stru/refusals.hpp"
#include "mod_stru/sections.hpp"
#include "textio/connections.hpp"

namespace mod_stru {

namespace {

// Dispatches on keyword lines. Each section reader leaves the next keyword line held, so the
// loop's next_line picks it up without a line being lost between sections.
void read_sections(line_reader& r, stru_file& out, sections_seen& seen) {
    while (r.next_line()) {
        const std::string_view word = r.first_word();
        const auto s = section_of(word);
        if (!s) continue;  // a line outside any section
        // Sections of unknown keywords never reach the `given` test, so they may repeat.
        if (*s == section::other) {
            r.now = {item::section, 0, 0, word};
            pass_section(r);
            continue;
        }
        // The enum value is the index; slot 0 (other) is not used here.
        bool& given = seen.given[static_cast<std::size_t>(*s)];
        // Tested before any reading, so a repeated section cannot append to or overwrite what the
        // first one stored.
        if (given) textio::refuse(refusals::second_section, r.line, r.name, word);
        given = true;
        r.now = {item::section, 0, 0, word};
        switch (*s) {
            case section::species: read_species(r, out); break;
            case section::constant: read_lattice_constant(r, out); break;
            case section::vectors: read_vectors(r, out); break;
            case section::positions: read_positions(r, out); break;
            // Orbital and parameters land here: marked as given, with their lines passed over.
            default: pass_section(r); break;
        }
    }
}

}  // namespace

stru_file read_stru(const textio::source& input) {
    // Only a named file is tested, and before the unit is touched.
    if (input.from == textio::source::kind::file && !textio::file_exists(input.path))
        textio::refuse(refusals::not_found, input.name);
    if (textio::is_connected(unit_stru_input)) textio::close_unit(unit_stru_input);
    textio::connect_input(unit_stru_input, input);
    stru_file out;
    try {
        if (!mod_crystal::is_plain_text(textio::input_start(unit_stru_input, mod_crystal::text_probe_bytes)))
            textio::refuse(refusals::not_plain_text, input.name);
        // The reader points into the unit, so it lives inside the try block and is gone before
        // either close_unit.
        line_reader r;
        r.in = &textio::input_unit(unit_stru_input);
        r.name = input.name;
        sections_seen seen;
        read_sections(r, out, seen);
        check_stru(out, seen, input.name);
    } catch (...) {
        // Refusals and read failures both pass here; the bare throw hands on the same exception
        // after the unit is freed.
        textio::close_unit(unit_stru_input);
        throw;
    }
    textio::close_unit(unit_stru_input);
    return out;
}

}  // namespace mod_stru

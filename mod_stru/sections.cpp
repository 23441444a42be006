// The sections before the positions: species lines, lattice constant, lattice
// vectors, and the sections passed over.
#include "mod_stru/sections.hpp"

#include "mod_stru/refusals.hpp"

namespace mod_stru {

namespace {

// The next line of the section, or false (its end given back) at a section start.
bool next_in_section(line_reader& r) {
    if (!r.next_line()) return false;
    if (!starts_section(r)) return true;
    // Holding the line makes it the next one read, so read_sections still sees the keyword that
    // ended this section.
    r.hold();
    return false;
}

}  // namespace

bool starts_section(const line_reader& r) { return section_of(r.first_word()).has_value(); }

bool starts_known_section(const line_reader& r) {
    // MY_SECTION maps to section::other, so starts_section accepts it and this test does not.
    const auto s = section_of(r.first_word());
    return s.has_value() && *s != section::other;
}

void pass_section(line_reader& r) {
    while (next_in_section(r)) {
    }
}

void read_species(line_reader& r, stru_file& out) {
    while (next_in_section(r)) {
        std::size_t at = 0;
        species_line s;
        const std::string_view label = next_word(r.text, at);
        s.label = label;
        s.line = r.line;
        // Set before r.number runs, so that a failed mass is reported against this label.
        r.now = {item::species_line, 0, 0, label};
        const std::string_view mass = next_word(r.text, at);
        // A label alone is a valid line; has_mass then stays false, which tells a missing mass
        // from a mass of 0.
        if (!mass.empty()) {
            s.has_mass = true;
            s.mass = r.number(mass);
        }
        s.file = next_word(r.text, at);
        s.type = next_word(r.text, at);
        out.species.push_back(std::move(s));
    }
}

void read_lattice_constant(line_reader& r, stru_file& out) {
    r.now = {item::lattice_constant, 0, 0, {}};
    // Refuses both at the end of the input and when another keyword follows at once.
    if (!next_in_section(r)) textio::refuse(refusals::no_lattice_constant, r.line, r.name);
    out.lattice_constant = r.number(r.first_word());
    pass_section(r);
}

void read_vectors(line_reader& r, stru_file& out) {
    for (int k = 1; k <= 3; ++k) {
        r.now = {item::lattice_vector, k, 0, {}};
        if (!next_in_section(r)) textio::refuse(refusals::no_vector, r.line, r.name, k);
        std::string_view w[3];
        std::size_t at = 0;
        for (std::string_view& word : w) word = next_word(r.text, at);
        // Words fill from the left, so an empty third word is enough to show that the line has
        // fewer than three.
        if (w[2].empty()) textio::refuse(refusals::no_vector, r.line, r.name, k);
        // Component i of vector k goes to row i, column k; words after the third are ignored.
        for (int i = 1; i <= 3; ++i) out.vectors[mod_crystal::idx(i, k)] = r.number(w[i - 1]);
    }
    pass_section(r);
}

}  // namespace mod_stru

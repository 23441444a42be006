// The species names and atom counts: which records hold them (wrapped at 20 a
// record or not), their comments, the checks that they agree, their values.
#include "mod_poscar/reader_pass.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "crystal/table_memory.hpp"
#include "mod_poscar/layout_words.hpp"
#include "mod_poscar/num_elements.hpp"
#include "mod_poscar/poscar.hpp"
#include "mod_poscar/refusals.hpp"
#include "textio/connections.hpp"
#include "textio/freeformat.hpp"
#include "textio/numeric.hpp"
#include "textio/stops.hpp"

namespace mod_poscar {

using namespace mod_crystal;

namespace {

// A names or counts line as held: blank-padded to at least 255 characters and
// at least one blank past its end, so a field that ends the line is counted.
void hold(std::string& line) { line.append(std::max<std::size_t>(255, line.size() + 1) - line.size(), ' '); }

// The record after one blank (the first alone), its comment from `comment` on
// blanked.
void join(std::string& held, std::string_view record, std::size_t comment) {
    growing([&] {
        if (!held.empty()) held += ' ';
        held += record.substr(0, comment);
        held.append(record.size() - comment, ' ');
    });
}

// The name line without hash suffixes: a slash and what follows it up to the
// next blank, tab or comma is dropped (Re/5e0f28cc669 reads as Re).
void drop_hash_suffixes(const std::string& names, std::string& out) {
    growing([&] {
        out.clear();
        out.reserve(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] != '/') {
                out += names[i];
                continue;
            }
            while (i + 1 < names.size() && names[i + 1] != ' ' && names[i + 1] != '\t' && names[i + 1] != ',') ++i;
        }
        if (out.size() < names.size()) out.append(names.size() - out.size(), ' ');
    });
}

}  // namespace

// A counts record joined: a count after a comment word is refused.
void reader_pass::join_counts(std::string& held, std::string_view record, std::uint64_t line) {
    const counts_comment c = find_counts_comment(record);
    if (!c.stray.empty()) textio::refuse(refusals::not_a_count, quoted_word(c.stray), line, INPUT_NAME);
    join(held, record, c.start);
}

// The names record is LINE1; it and the records that continue it are joined
// into LINE1, the counts records into LINE2. A record read past the counts is
// left for the mode. Returns the number of names.
std::size_t reader_pass::read_wrapped() {
    species_records w;
    std::string names, counts;
    take_species_record(w, LINE1);
    join(names, LINE1, names_comment(LINE1));
    now = {item::counts, 0};
    while (!w.done) {
        const std::string_view r = textio::read_record(unit_poscar);
        const std::uint64_t line = textio::records_taken(unit_poscar);
        switch (take_species_record(w, r)) {
            case species_record::names: join(names, r, names_comment(r)); break;
            case species_record::counts:
                if (w.counts_records == 1) counts_line = line;
                join_counts(counts, r, line);
                break;
            case species_record::other:
                growing([&] { pending.assign(r); });
                have_pending = true;
                pending_line = line;
                break;
        }
    }
    growing([&] {
        LINE1.swap(names);
        LINE2.swap(counts);
        hold(LINE1);
        hold(LINE2);
    });
    return w.names;
}

// The names and counts values from the held lines (labels without names come
// after the positions); the counts must be neither negative nor all 0.
void reader_pass::read_values() {
    const auto n = static_cast<std::size_t>(std::max(ntype, 0));
    std::vector<textio::target> targets;
    growing([&] {
        nitype.assign(n, 0);
        ele_name.assign(n, {' ', ' '});
        targets.reserve(n);
    });
    if (vasp4 == flag_false) {
        now = {item::names, 0};
        std::string names;
        drop_hash_suffixes(LINE1, names);
        for (auto& e : ele_name) targets.push_back(textio::text_target(e.data(), 2));
        textio::read_line_values(names, targets);
        targets.clear();
        labels_from = label_source::names_line;
    }
    now = {item::counts, 0};
    for (auto& c : nitype) targets.push_back(textio::strict_integer_target(c));
    textio::read_line_values(vasp4 == flag_false ? LINE2 : LINE1, targets);

    nions = 0;
    for (std::size_t s = 0; s < n; ++s) {
        if (nitype[s] < 0) textio::refuse(refusals::negative_count, s + 1);
        nions += nitype[s];
    }
    if (nions == 0) textio::refuse(refusals::no_atoms, INPUT_NAME);
}

void reader_pass::read_species() {
    vasp4 = flag_true;
    now = {item::names_or_counts, 0};
    growing([&] { LINE1.assign(textio::read_record(unit_poscar)); });
    names_line = counts_line = textio::records_taken(unit_poscar);
    hold(LINE1);
    TCHAR = ' ';
    const textio::target probe[] = {textio::text_target(&TCHAR, 1)};
    textio::read_line_values(LINE1, probe);
    if (textio::is_digit(TCHAR)) {
        now = {item::counts, 0};
        std::string counts;
        join_counts(counts, LINE1, counts_line);
        LINE1.swap(counts);
        num_elements(LINE1, static_cast<std::ptrdiff_t>(LINE1.size()), ntype, LAST_INT);
    } else {
        vasp4 = flag_false;
        const std::size_t names = read_wrapped();
        num_elements(LINE2, static_cast<std::ptrdiff_t>(LINE2.size()), ntype, LAST_INT);
        if (names != static_cast<std::size_t>(ntype))
            textio::refuse(refusals::names_and_counts, INPUT_NAME, names, ntype);
    }
    read_values();
}

}  // namespace mod_poscar

// Checking and recording the values of the species and moment options.
#include "velkorin/species/option_values.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "velkorin/cli/command_texts.hpp"
#include "velkorin/cli/usage_error.hpp"
#include "velkorin/input/side_file.hpp"
#include "velkorin/species/incar.hpp"
#include "velkorin/species/moments.hpp"
#include "velkorin/species/printable.hpp"
#include "velkorin/species/species_files.hpp"

namespace velkorin {

namespace {

namespace msg = texts;

// A value shown in a message: quoted, one line whatever it holds.
std::string shown(std::string_view value) {
    // Each byte that is neither a space nor printable becomes one ?, so a line feed in the value
    // cannot split the message.
    std::string s = "'";
    for (char c : value) s += c == ' ' || is_printable(c) ? c : '?';
    return s + "'";
}

[[noreturn]] void reject(std::string_view format, std::initializer_list<textio::refusal_value> values) {
    throw usage_error{filled(format, values)};
}

const char* option_of(species_option which) { return name_of(which); }

// The whole text must parse, so `12u` is refused, as is a leading plus or blank. The finite test
// is needed beside v > 0, which infinity would pass.
bool is_mass(std::string_view s) {
    double v = 0.0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && r.ec == std::errc{} && r.ptr == s.data() + s.size() && std::isfinite(v) && v > 0.0;
}

// LABEL=VALUE of a repeatable option, the label checked and new to the option.
labelled_value labelled(const std::vector<labelled_value>& given, species_option which, std::string_view arg,
                        std::string_view value_name) {
    const char* option = option_of(which);
    // The first = splits, so `Fe=a=b` gives the label Fe and the value a=b. An empty label, as in
    // `=x`, is left for is_label to refuse.
    const std::size_t eq = arg.find('=');
    if (eq == std::string_view::npos) reject(msg::not_labelled, {option, shown(arg), value_name});
    labelled_value v{std::string(arg.substr(0, eq)), std::string(arg.substr(eq + 1))};
    if (!is_label(v.label)) reject(msg::bad_label, {option, shown(arg)});
    // Only this option's own list is searched: Fe may appear once under --pp and once under --orb.
    if (std::any_of(given.begin(), given.end(), [&](const labelled_value& g) { return g.label == v.label; }))
        reject(msg::label_twice, {option, v.label});
    return v;
}

// The pair is stored only after both label and file name pass, so a rejected argument leaves the
// list unchanged.
void add_file(std::vector<labelled_value>& given, species_option which, std::string_view arg) {
    labelled_value v = labelled(given, which, arg, "FILE");
    if (!is_file_name(v.value)) reject(msg::bad_file_name, {option_of(which), shown(arg)});
    given.push_back(std::move(v));
}

void add_dir(std::optional<species_dir>& dir, species_option which, std::string_view arg,
             std::span<const std::string_view> endings) {
    // Tested before the listing, so a repeated option does not read a second directory.
    if (dir) reject(msg::option_twice, {option_of(which)});
    // Filled apart from dir, which stays unset unless the listing succeeds.
    species_dir listed;
    int error = 0;
    try {
        error = list_species_dir(std::string(arg), endings, listed);
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported as a usage error too, so callers have one exception
        // type to handle for it.
        reject(msg::out_of_memory_reading, {arg});
    }
    if (error != 0) reject(msg::bad_dir, {option_of(which), shown(arg), std::strerror(error)});
    dir = std::move(listed);
}

void add_mass(species_options& o, std::string_view arg) {
    // Taken before the LABEL=VALUE split, which would refuse it for lack of an =. It may be
    // repeated and combined with single masses in either order.
    if (arg == "auto") {
        o.mass_auto = true;
        return;
    }
    labelled_value v = labelled(o.mass, species_option::mass, arg, "VALUE");
    if (!is_mass(v.value)) reject(msg::bad_mass, {shown(arg)});
    o.mass.push_back(std::move(v));
}

void add_elements(species_options& o, std::string_view arg) {
    // A non-empty list doubles as the mark that the option was given: the loop below stores at
    // least one label or rejects.
    if (!o.elements.empty()) reject(msg::option_twice, {"elements"});
    std::vector<std::string> labels;
    for (std::string_view rest = arg;;) {
        const std::size_t comma = rest.find(',');
        labels.emplace_back(rest.substr(0, comma));
        // `Fe,,O` and `Fe,` both yield an empty label here and are refused, as is an empty
        // argument.
        if (!is_label(labels.back())) reject(msg::bad_elements, {shown(arg)});
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    o.elements = std::move(labels);
}

void add_magmom(species_options& o, std::string_view arg) {
    // The order of these two tests matters: add_incar sets moments_from as well, so testing that
    // first would report --magmom as given twice after an --incar.
    if (!o.incar.empty()) reject(msg::magmom_and_incar, {});
    if (!o.moments_from.empty()) reject(msg::option_twice, {"magmom"});
    // A failed parse leaves moments and moment_count as they were.
    if (!parse_moments(arg, o.moments, o.moment_count)) reject(msg::bad_magmom, {shown(arg)});
    o.moments_from = "--magmom";
}

void add_incar(species_options& o, std::string_view arg) {
    // incar is tested first because moments_from is set by both options; once incar is known to be
    // empty, a filled moments_from can only mean --magmom.
    if (!o.incar.empty()) reject(msg::option_twice, {"incar"});
    if (!o.moments_from.empty()) reject(msg::magmom_and_incar, {});
    const std::string path(arg);
    side_file file;
    if (int error = file.open(path); error != 0) {
        // not_regular is side_file's own code, so it is singled out before the rest go to strerror
        // as system errors.
        if (error == side_file::not_regular) reject(msg::incar_not_regular, {shown(arg)});
        reject(msg::incar_unreadable, {shown(arg), std::strerror(error)});
    }
    std::optional<std::string> value;
    try {
        incar_reader reader;
        for (std::string_view line; file.next_line(line);) reader.add_line(line);
        // Asked for only after the last line, since a final line ending in a backslash is still
        // held in the reader and its tags are read by this call.
        value = reader.magmom();
    } catch (const std::bad_alloc&) {
        reject(msg::out_of_memory_reading, {path});
    }
    // Checked before the value, so that a read that failed partway is reported as such and not as
    // a missing MAGMOM tag, and a value from a partial file is not used.
    if (file.error() != 0) reject(msg::incar_unreadable, {shown(arg), std::strerror(file.error())});
    if (!value) reject(msg::incar_no_magmom, {shown(arg)});
    if (!parse_moments(*value, o.moments, o.moment_count)) reject(msg::incar_bad_magmom, {shown(arg), shown(*value)});
    // Both marks are set last, once the moments are stored; moments_from also names the file the
    // list came from.
    o.incar = arg;
    o.moments_from = "MAGMOM of " + o.incar;
}

}  // namespace

// The size counts bytes, so a character encoded in several bytes uses up more than one of the two
// places.
bool is_label(std::string_view s) { return (s.size() == 1 || s.size() == 2) && std::all_of(s.begin(), s.end(), is_printable); }

// Options are applied one at a time in the order of the calls, and the checks for repeats and for
// --magmom against --incar rely on what earlier calls left in o.
void add_species_option(species_options& o, species_option which, std::string_view value) {
    switch (which) {
        case species_option::pp: return add_file(o.pp, which, value);
        case species_option::orb: return add_file(o.orb, which, value);
        case species_option::pp_dir: return add_dir(o.pp_dir, which, value, pp_endings);
        case species_option::orb_dir: return add_dir(o.orb_dir, which, value, orb_endings);
        case species_option::mass: return add_mass(o, value);
        case species_option::elements: return add_elements(o, value);
        case species_option::potcar: o.potcar = true; return;
        case species_option::magmom: return add_magmom(o, value);
        case species_option::incar: return add_incar(o, value);
    }
}

}  // namespace velkorin

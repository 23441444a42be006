// The option table: the general options with what each sets, and an entry for
// each option of the species data, whose value its own parser checks.
#include "velkorin/cli/options.hpp"

#include <array>
#include <charconv>
#include <cstddef>

#include "velkorin/cli/command_texts.hpp"
#include "velkorin/cli/usage_error.hpp"
#include "velkorin/species/option_values.hpp"

namespace velkorin {

namespace {

// Turns each command-line option into a change of a command_line, through one constant table that
// both the parser and the help text walk. The parser finds an entry and passes it to apply_option,
// which calls the entry's own setter or hands the value to the species data. Setters check a value
// before they store it, and usage() does not return, so a refused value is never stored.
void need_value(std::string_view option, const char* value) {
    if (*value == '\0') usage(filled(texts::empty_value, {option}));
}

// Takes the name without dashes, since its text adds them; need_value's text does not.
void once(std::string_view option, bool given) {
    if (given) usage(filled(texts::option_twice, {option}));
}

// --files-from and --report: a value that is not empty, given once.
void set_once(std::string_view option, bool& given, std::string& value, const char* v) {
    need_value(std::string("--").append(option), v);
    once(option, given);
    given = true;
    value = v;
}

// The name is later joined to a directory, so it must be one plain path component.
void set_name(command_line& c, const char* v) {
    const std::string_view name = v;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
        usage(filled(texts::bad_name, {name}));
    c.name = name;
    // Kept apart from the name because --name STRU differs from the default: a STRU input a/x then
    // goes to a/STRU, not a/x.vasp.
    c.have_name = true;
}

void set_from(command_line& c, const char* v) {
    const std::string_view format = v;
    if (format == "poscar") {
        c.from = input_format::poscar;
    } else if (format == "stru") {
        c.from = input_format::stru;
    } else {
        usage(filled(texts::bad_from, {format}));
    }
}

void set_jobs(command_line& c, const char* v) {
    const std::string_view text = v;
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be the number: "4x" stops at x, "-1" and an empty value do not parse,
    // and a number too large for unsigned sets ec. 0 is refused because jobs == 0 already stands
    // for the default. The ec test comes first, so text[0] is read only when there is a digit.
    if (ec != std::errc{} || end != text.data() + text.size() || n == 0 || text[0] == '+')
        usage(filled(texts::bad_jobs, {text}));
    c.jobs = n;
}

// The order here is the order of --help.
constexpr option_entry general[] = {
    {"output", 'o', "FILE",
     "write STRU to FILE, or into FILE when it is a directory\n(one input only); - for standard output", false,
     [](command_line& c, const char* v) {
         need_value("-o", v);
         c.have_output = true;
         c.output = v;
     }},
    {"name", 0, "NAME", "the name of the file written beside each input (STRU, or\nINPUT.vasp for a STRU input)", false,
     set_name},
    {"from", 0, "FORMAT", "read every input as FORMAT (poscar or stru) instead of\nlooking at its first line", false,
     set_from},
    {"magmom-out", 0, "FILE", "the moments of a STRU input as an INCAR MAGMOM line in\nFILE (a name beside each output with several inputs)",
     false, [](command_line& c, const char* v) { set_once("magmom-out", c.have_magmom_out, c.magmom_out, v); }},
    {"files-from", 0, "FILE", "more inputs, one per line or NUL-separated; - reads them\nfrom standard input", false,
     [](command_line& c, const char* v) { set_once("files-from", c.have_list, c.list, v); }},
    {"no-clobber", 'n', nullptr, "skip an input whose output file exists", false,
     [](command_line& c, const char*) { c.no_clobber = true; }},
    {"check", 0, nullptr, "check the inputs as a conversion would, write nothing", false,
     [](command_line& c, const char*) { c.check = true; }},
    {"jobs", 'j', "N", "convert up to N inputs at once (default: the CPUs available)", false, set_jobs},
    {"quiet", 'q', nullptr, "no progress line and no summary", false, [](command_line& c, const char*) { c.quiet = true; }},
    {"report", 0, "FILE", "one JSON line per input to FILE; - for standard output", false,
     [](command_line& c, const char* v) { set_once("report", c.have_report, c.report, v); }},
    {"help", 'h', nullptr, "show this text", false,
     [](command_line& c, const char*) { c.what = command_line::action::help; }},
    {"version", 0, nullptr, "show the version", false,
     [](command_line& c, const char*) {
         // Help wins in either order: a later --version leaves it, a later --help overwrites
         // version.
         if (c.what != command_line::action::help) c.what = command_line::action::version;
     }},
};

// The general options, then an entry for each option of the species data.
constexpr auto entries = [] {
    constexpr std::size_t n = std::size(general);
    std::array<option_entry, n + std::size(species_option_entries)> all{};
    for (std::size_t k = 0; k < n; ++k) all[k] = general[k];
    for (std::size_t k = 0; k < std::size(species_option_entries); ++k) {
        const species_option_entry& e = species_option_entries[k];
        // A null apply marks a species option for apply_option, and true puts it under the species
        // heading. These entries stay in one block after the general ones, so help_text prints
        // that heading once.
        all[n + k] = {e.name, 0, e.argument, e.help, true, nullptr, e.which};
    }
    return all;
}();

}  // namespace

// The array is built at compile time, so other files may call this while their own globals are
// initialized, as command_line.cpp does.
std::span<const option_entry> option_entries() { return entries; }

// The parser passes "" as value for an option without an argument, never null.
void apply_option(const option_entry& e, command_line& c, const char* value) {
    if (e.apply != nullptr) {
        e.apply(c, value);
    } else {
        add_species_option(c.stru.species, e.which, value);
    }
}

}  // namespace velkorin

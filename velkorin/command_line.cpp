// Reading the command line with getopt_long through one table of options; an
// option is one entry: its names, whether it takes a value, and what it sets.
#include "velkorin/command_line.hpp"

#include <getopt.h>

#include <charconv>
#include <cstring>
#include <string_view>

#include "velkorin/command_texts.hpp"
#include "velkorin/option_values.hpp"

namespace velkorin {

namespace {

[[noreturn]] void usage(std::string line) { throw usage_error{std::move(line)}; }

void need_value(std::string_view option, const char* value) {
    if (*value == '\0') usage(filled(texts::empty_value, {option}));
}

void set_name(command_line& c, const char* v) {
    const std::string_view name = v;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
        usage(filled(texts::bad_name, {name}));
    c.name = name;
    c.have_name = true;
}

void once(std::string_view option, bool given) {
    if (given) usage(filled(texts::option_twice, {option}));
}

void set_jobs(command_line& c, const char* v) {
    const std::string_view text = v;
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || end != text.data() + text.size() || n == 0 || text[0] == '+')
        usage(filled(texts::bad_jobs, {text}));
    c.jobs = n;
}

using apply_fn = void (*)(command_line&, const char* value);

struct option_entry {
    const char* long_name;
    char short_name;  // 0: long form only
    bool takes_value;
    apply_fn apply;
};

// An option of the species data: its name from the writer's table, its value
// checked and recorded by the writer's parser.
template <species_option which>
void set_species(command_line& c, const char* v) {
    add_species_option(c.stru.species, which, v);
}

template <species_option which>
constexpr option_entry species_entry() {
    return {name_of(which).name, 0, name_of(which).takes_value, set_species<which>};
}

// The options. An option of the STRU writer is one more entry whose apply hands
// its value to the writer's own parser, which fills c.stru (or raises usage_error).
constexpr option_entry entries[] = {
    {"output", 'o', true,
     [](command_line& c, const char* v) {
         need_value("-o", v);
         c.have_output = true;
         c.output = v;
     }},
    {"name", 0, true, set_name},
    {"files-from", 0, true,
     [](command_line& c, const char* v) {
         need_value("--files-from", v);
         once("files-from", c.have_list);
         c.have_list = true;
         c.list = v;
     }},
    {"no-clobber", 'n', false, [](command_line& c, const char*) { c.no_clobber = true; }},
    {"check", 0, false, [](command_line& c, const char*) { c.check = true; }},
    {"jobs", 'j', true, set_jobs},
    {"quiet", 'q', false, [](command_line& c, const char*) { c.quiet = true; }},
    {"report", 0, true,
     [](command_line& c, const char* v) {
         need_value("--report", v);
         once("report", c.have_report);
         c.have_report = true;
         c.report = v;
     }},
    {"help", 'h', false, [](command_line& c, const char*) { c.what = command_line::action::help; }},
    {"version", 0, false,
     [](command_line& c, const char*) {
         if (c.what != command_line::action::help) c.what = command_line::action::version;
     }},
    species_entry<species_option::pp>(),
    species_entry<species_option::pp_dir>(),
    species_entry<species_option::orb>(),
    species_entry<species_option::orb_dir>(),
    species_entry<species_option::mass>(),
    species_entry<species_option::elements>(),
    species_entry<species_option::potcar>(),
    species_entry<species_option::magmom>(),
    species_entry<species_option::incar>(),
};
constexpr int entry_count = static_cast<int>(sizeof entries / sizeof entries[0]);
constexpr int long_only = 256;  // getopt value of entry i without a short form: long_only + i

int value_of(int i) { return entries[i].short_name != 0 ? entries[i].short_name : long_only + i; }

const option_entry* entry_of(int value) {
    for (int i = 0; i < entry_count; ++i)
        if (value_of(i) == value) return &entries[i];
    return nullptr;
}

// The option as the user wrote it: "--name" from "--name=x", or "-j".
std::string written(const char* arg, int value) {
    const std::string_view a = arg != nullptr ? arg : "";
    if (a.starts_with("--")) return std::string(a.substr(0, a.find('=')));
    return std::string("-") + static_cast<char>(value);
}

// Long options that begin with what was written ("--n" begins two of them).
int matches(std::string_view written_long) {
    int n = 0;
    for (const option_entry& e : entries) n += std::string_view(e.long_name).starts_with(written_long.substr(2));
    return n;
}

[[noreturn]] void bad_option(int ret, int argc, char** argv) {
    const char* arg = optind - 1 < argc ? argv[optind - 1] : nullptr;
    if (ret == ':') usage(filled(texts::missing_value, {written(arg, optopt)}));
    if (optopt > 0 && optopt < long_only && entry_of(optopt) == nullptr)
        usage(filled(texts::unknown_option, {std::string("-") + static_cast<char>(optopt)}));
    const std::string w = written(arg, optopt);
    if (optopt != 0) usage(filled(texts::unexpected_value, {w}));  // "--check=1"
    usage(filled(matches(w) > 1 ? texts::ambiguous_option : texts::unknown_option, {w}));
}

}  // namespace

command_line parse_command_line(int argc, char** argv) {
    std::string shorts = ":";  // ':' first: a missing value is told apart from an unknown option
    option longs[entry_count + 1] = {};
    for (int i = 0; i < entry_count; ++i) {
        longs[i] = {entries[i].long_name, entries[i].takes_value ? required_argument : no_argument, nullptr,
                    value_of(i)};
        if (entries[i].short_name == 0) continue;
        shorts += entries[i].short_name;
        if (entries[i].takes_value) shorts += ':';
    }
    command_line c;
    opterr = 0;
    optind = 0;  // a fresh scan (GNU getopt), so the parse can run more than once in a process
    for (;;) {
        const int ret = getopt_long(argc, argv, shorts.c_str(), longs, nullptr);
        if (ret == -1) break;
        const option_entry* e = ret == '?' || ret == ':' ? nullptr : entry_of(ret);
        if (e == nullptr) bad_option(ret, argc, argv);
        e->apply(c, optarg != nullptr ? optarg : "");
    }
    for (int i = optind; i < argc; ++i) c.inputs.emplace_back(argv[i]);
    // -o names the output whole: a name beside each input has nothing to apply to.
    if (c.have_output && c.have_name) usage(std::string(texts::name_with_output));
    return c;
}

}  // namespace velkorin

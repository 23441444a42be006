// Reading the command line with getopt_long through the option table
// (options.hpp): the getopt entries made from it, and the usage error of an
// option that is unknown, ambiguous, or lacks or has a value it should not.
#include "velkorin/cli/command_line.hpp"

#include <getopt.h>

#include <string_view>
#include <vector>

#include "velkorin/cli/command_texts.hpp"
#include "velkorin/cli/options.hpp"
#include "velkorin/cli/usage_error.hpp"

namespace velkorin {

namespace {

const std::span<const option_entry> entries = option_entries();
const int entry_count = static_cast<int>(entries.size());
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
    std::vector<option> longs(entries.size() + 1);
    for (int i = 0; i < entry_count; ++i) {
        const bool takes_value = entries[i].argument != nullptr;
        longs[i] = {entries[i].long_name, takes_value ? required_argument : no_argument, nullptr, value_of(i)};
        if (entries[i].short_name == 0) continue;
        shorts += entries[i].short_name;
        if (takes_value) shorts += ':';
    }
    command_line c;
    opterr = 0;
    optind = 0;  // a fresh scan (GNU getopt), so the parse can run more than once in a process
    for (;;) {
        const int ret = getopt_long(argc, argv, shorts.c_str(), longs.data(), nullptr);
        if (ret == -1) break;
        const option_entry* e = ret == '?' || ret == ':' ? nullptr : entry_of(ret);
        if (e == nullptr) bad_option(ret, argc, argv);
        apply_option(*e, c, optarg != nullptr ? optarg : "");
    }
    for (int i = optind; i < argc; ++i) c.inputs.emplace_back(argv[i]);
    // -o names the output whole: a name beside each input has nothing to apply to.
    if (c.have_output && c.have_name) usage(std::string(texts::name_with_output));
    return c;
}

}  // namespace velkorin

// Laying out the option lines of --help from the option table.
#include "velkorin/cli/help.hpp"

#include <string_view>

#include "velkorin/cli/command_texts.hpp"
#include "velkorin/cli/options.hpp"

namespace velkorin {

namespace {

constexpr std::size_t help_column = 25;  // where an option's help starts

// "  -o, --output FILE      write STRU ...", its further lines under the first.
void append_option(std::string& text, const option_entry& e) {
    const std::size_t start = text.size();
    text += e.short_name != 0 ? std::string("  -") + e.short_name + ", " : std::string(6, ' ');
    text.append("--").append(e.long_name);
    if (e.argument != nullptr) text.append(" ").append(e.argument);
    const std::size_t used = text.size() - start;
    text.append(used < help_column ? help_column - used : 1, ' ');
    for (std::string_view rest = e.help;;) {
        const std::size_t nl = rest.find('\n');
        text.append(rest.substr(0, nl)).append("\n");
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
        text.append(help_column, ' ');
    }
}

}  // namespace

std::string help_text() {
    std::string text(texts::help_start);
    bool species = false;
    for (const option_entry& e : option_entries()) {
        if (e.species && !species) text += texts::help_species;
        species = e.species;
        append_option(text, e);
    }
    return text.append(texts::help_end);
}

}  // namespace velkorin

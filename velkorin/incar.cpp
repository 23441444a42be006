// INCAR-style tags: lines, comments, continuations and ;-separated tags, read
// only as far as the MAGMOM tag needs.
#include "velkorin/incar.hpp"

#include "velkorin/side_file_text.hpp"

namespace velkorin {

namespace {

bool is_magmom(std::string_view key) {
    constexpr std::string_view name = "MAGMOM";
    if (key.size() != name.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if ((key[i] & ~0x20) != name[i]) return false;
    return true;
}

// Each tag of one logical line; the MAGMOM value found last stays in `found`.
void read_tags(std::string_view line, std::optional<std::string>& found) {
    while (true) {
        const std::size_t end = line.find(';');
        const std::string_view tag = line.substr(0, end);
        const std::size_t eq = tag.find('=');
        if (eq != std::string_view::npos && is_magmom(trimmed(tag.substr(0, eq))))
            found = std::string(trimmed(tag.substr(eq + 1)));
        if (end == std::string_view::npos) return;
        line.remove_prefix(end + 1);
    }
}

}  // namespace

std::optional<std::string> incar_magmom(std::string_view bytes) {
    std::optional<std::string> found;
    std::string logical;  // the physical lines joined so far
    while (!bytes.empty()) {
        const std::size_t nl = bytes.find('\n');
        std::string_view line = bytes.substr(0, nl);
        bytes.remove_prefix(nl == std::string_view::npos ? bytes.size() : nl + 1);
        line = line.substr(0, line.find_first_of("!#"));
        line = logical.empty() ? line : trimmed(line);  // a continuation joins with one blank
        while (!line.empty() && is_line_blank(line.back())) line.remove_suffix(1);
        const bool continued = !line.empty() && line.back() == '\\';
        if (continued) line.remove_suffix(1);
        while (!line.empty() && is_line_blank(line.back())) line.remove_suffix(1);
        logical.append(line);
        if (continued) {
            logical += ' ';
            continue;
        }
        read_tags(logical, found);
        logical.clear();
    }
    read_tags(logical, found);
    return found;
}

}  // namespace velkorin

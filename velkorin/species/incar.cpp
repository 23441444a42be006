// INCAR-style tags: lines, comments, continuations and ;-separated tags, read
// only as far as the MAGMOM tag needs.
#include "velkorin/species/incar.hpp"

#include <new>

#include "velkorin/input/side_file.hpp"
#include "velkorin/input/side_file_text.hpp"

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

void incar_reader::add_line(std::string_view line) {
    line = line.substr(0, line.find_first_of("!#"));
    line = logical_.empty() ? line : trimmed(line);  // a continuation joins with one blank
    while (!line.empty() && is_line_blank(line.back())) line.remove_suffix(1);
    const bool continued = !line.empty() && line.back() == '\\';
    if (continued) line.remove_suffix(1);
    while (!line.empty() && is_line_blank(line.back())) line.remove_suffix(1);
    if (logical_.size() + line.size() > longest_side_line) throw std::bad_alloc();
    logical_.append(line);
    if (continued) {
        logical_ += ' ';
        return;
    }
    read_tags(logical_, found_);
    logical_.clear();
}

std::optional<std::string> incar_reader::magmom() {
    read_tags(logical_, found_);
    logical_.clear();
    return found_;
}

std::optional<std::string> incar_magmom(std::string_view bytes) {
    incar_reader reader;
    add_lines(bytes, [&](std::string_view line) { reader.add_line(line); });
    return reader.magmom();
}

}  // namespace velkorin

// POTCAR dataset titles: found by line, named by their second word.
#include "velkorin/species/potcar_labels.hpp"

#include "velkorin/input/side_file.hpp"
#include "velkorin/input/side_file_text.hpp"

namespace velkorin {

namespace {

// The second blank-separated word of a title, or empty.
std::string_view second_word(std::string_view title) {
    title = trimmed(title);
    std::size_t i = 0;
    while (i < title.size() && !is_line_blank(title[i])) ++i;
    title = trimmed(title.substr(i));
    i = 0;
    while (i < title.size() && !is_line_blank(title[i])) ++i;
    return title.substr(0, i);
}

}  // namespace

void potcar_titles::add_line(std::string_view line) {
    const std::string_view text = trimmed(line);
    if (title_next && !text.empty()) {
        names.emplace_back(second_word(text));
        title_next = false;
    } else if (text == "End of Dataset") {
        title_next = true;
    }
}

std::vector<std::string> potcar_dataset_names(std::string_view bytes) {
    potcar_titles titles;
    add_lines(bytes, [&](std::string_view line) { titles.add_line(line); });
    return std::move(titles.names);
}

}  // namespace velkorin

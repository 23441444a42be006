// The MAGMOM tag of an INCAR-style file, for --incar.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace velkorin {

// The value of the MAGMOM tag (any case) in the file's lines, the last one when
// there are several, with the blanks around it dropped; none without the tag.
// A comment runs from ! or # to the end of its line, ; separates tags on one
// line, and a backslash that ends a line joins the next one to it.
class incar_reader {
public:
    // One line, without its line feed. Lines joined longer than a side file's
    // line bound raise std::bad_alloc.
    void add_line(std::string_view line);
    // The value, once every line is added.
    std::optional<std::string> magmom();

private:
    std::optional<std::string> found_;
    std::string logical_;  // the physical lines joined so far
};

// The same over the file's bytes.
std::optional<std::string> incar_magmom(std::string_view bytes);

}  // namespace velkorin

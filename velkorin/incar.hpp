// The MAGMOM tag of an INCAR-style file, for --incar.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace velkorin {

// The value of the MAGMOM tag (any case) in the file's bytes, the last one when
// there are several, with the blanks around it dropped; none without the tag.
// A comment runs from ! or # to the end of its line, ; separates tags on one
// line, and a backslash that ends a line joins the next one to it.
std::optional<std::string> incar_magmom(std::string_view bytes);

}  // namespace velkorin

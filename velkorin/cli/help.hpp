// The --help text, made from the option table and the help's own texts.
#pragma once
#include <string>

namespace velkorin {

// The text --help prints: each option's line in the table's order, its help in
// the column after the names, continued lines indented to that column.
std::string help_text();

}  // namespace velkorin

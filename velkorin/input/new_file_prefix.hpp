// The name of the new files that replace the program's outputs whole, before
// the six characters that make each one unique.
#pragma once

namespace velkorin {

inline constexpr const char* new_file_prefix = ".velkorin-";

}  // namespace velkorin

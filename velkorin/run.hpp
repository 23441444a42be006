// One conversion: read the input, check it, connect STRU and write it.
#pragma once
#include <string_view>

#include "textio/source.hpp"

namespace velkorin {

// The unit STRU is connected as; diagnostics quote it.
inline constexpr int unit_stru = 11;

// Raises a refusal, the silent stop or an io_failure; returns after the last
// record of the output has been handed to its connection.
void convert(const textio::source& input, std::string_view output_path);

// The program's run: ./POSCAR to ./STRU.
void convert();

}  // namespace velkorin

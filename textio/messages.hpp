// The texts of the fatal diagnostic: its header, the failure texts and the
// traceback's fixed words. Refusal texts live in the tables of the layer that
// refuses (mod_poscar/refusals.hpp, velkorin/refusals.hpp).
#pragma once
#include <string_view>

namespace textio::messages {

// Severe header of a fatal diagnostic; %i is the failure number.
inline constexpr std::string_view severe_header = "forrtl: severe (%i): ";
inline constexpr std::string_view system_prefix = "forrtl: ";
inline constexpr std::string_view internal_file = "Internal List-Directed Read";
inline constexpr std::string_view stack_terminated = "\nStack trace terminated abnormally.\n";
inline constexpr std::string_view stack_overflow = "\nStack trace buffer overflow; further frames not shown.\n";
inline constexpr std::string_view unknown = "Unknown";

// Text of a failure number, with "unit %d, file %s" where it names a connection;
// empty for a number the program never raises.
std::string_view failure_text(int number);

}  // namespace textio::messages

// Every text the program prints, in one place.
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

// The reader's refusals, one line each on standard output.
inline constexpr std::string_view no_poscar = "Error: file = POSCAR is not found, ABORTING!";
inline constexpr std::string_view bad_lattice = "   ERROR in lattice cell. Stop!!!";
inline constexpr std::string_view overlap_prefix = "   ERROR: atoms ";
inline constexpr std::string_view overlap_middle = " and ";
inline constexpr std::string_view overlap_suffix = " overlap. Stop!!!";
inline constexpr std::string_view negative_count_prefix = "   ERROR: negative atom count for species ";
inline constexpr std::string_view negative_count_suffix = ". Stop!!!";
inline constexpr std::string_view field_overflow = "   ERROR: a value does not fit its field in STRU. Stop!!!";
inline constexpr std::string_view no_atoms = "   ERROR: no atoms in POSCAR. Stop!!!";

}  // namespace textio::messages

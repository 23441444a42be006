// The texts of malformed species and moment option values (usage errors): each
// names the problem in one line; %s are filled in order.
#pragma once
#include <string_view>

namespace velkorin::option_messages {

// %s: the option; %s: the value as given (quoted, non-printable bytes shown as ?).
inline constexpr std::string_view not_labelled = "--%s %s: expected LABEL=%s";
inline constexpr std::string_view bad_label = "--%s %s: a label is one or two printable characters, not blanks";
inline constexpr std::string_view bad_file_name = "--%s %s: a file name is empty or holds a blank or a non-printable character";
inline constexpr std::string_view bad_mass = "--mass %s: a mass is a finite positive number (or auto)";
inline constexpr std::string_view bad_elements = "--elements %s: expected labels of one or two printable characters, separated by commas";
inline constexpr std::string_view bad_magmom = "--magmom %s: expected moments separated by blanks, N*VALUE repeating one";
// %s: the option; %s: the label.
inline constexpr std::string_view label_twice = "--%s: label %s given twice";
// %s: the option.
inline constexpr std::string_view option_twice = "--%s given twice";
// %s: the directory as given; %s: the system's text.
inline constexpr std::string_view bad_dir = "--%s %s: not a readable directory (%s)";
inline constexpr std::string_view magmom_and_incar = "--magmom and --incar cannot be given together";
// %s: the file as given; %s: the system's text.
inline constexpr std::string_view incar_unreadable = "--incar %s: cannot be read (%s)";
inline constexpr std::string_view incar_no_magmom = "--incar %s: no MAGMOM tag";
// %s: the file as given; %s: the tag's value.
inline constexpr std::string_view incar_bad_magmom = "--incar %s: MAGMOM = %s is not a list of moments";

}  // namespace velkorin::option_messages

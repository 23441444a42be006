// Every text of the command line and of a batch run, in one place: usage errors,
// the help and version texts, per-input lines, the progress line and the summary.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "textio/stops.hpp"

namespace velkorin::texts {

// Usage errors (status 8): one line on standard error, then the hint. %s is
// filled in order by the caller.
inline constexpr std::string_view usage_prefix = "velkorin: ";
inline constexpr std::string_view usage_hint = "Try 'velkorin --help' for more information.";
inline constexpr std::string_view unknown_option = "unknown option '%s'";
inline constexpr std::string_view ambiguous_option = "option '%s' is ambiguous";
inline constexpr std::string_view missing_value = "option '%s' needs a value";
inline constexpr std::string_view unexpected_value = "option '%s' takes no value";
inline constexpr std::string_view bad_jobs = "-j needs a whole number from 1, not '%s'";
inline constexpr std::string_view bad_name = "--name needs a file name without '/', not '%s'";
inline constexpr std::string_view bad_from = "--from needs poscar or stru, not '%s'";
inline constexpr std::string_view bad_magmom_out = "--magmom-out needs a file name without '/' with several inputs, not '%s'";
inline constexpr std::string_view empty_value = "option '%s' needs a value that is not empty";
inline constexpr std::string_view output_with_several = "-o takes one input, not %s";
inline constexpr std::string_view stdin_twice = "standard input ('-') given more than once";
inline constexpr std::string_view stdin_and_list = "'-' and '--files-from -' both read standard input";
inline constexpr std::string_view same_output = "'%s' and '%s' would both write '%s'";
inline constexpr std::string_view name_with_output = "-o and --name cannot be given together";
inline constexpr std::string_view list_unreadable = "cannot read the list '%s': %s";
inline constexpr std::string_view list_empty_name = "--files-from '%s' holds an empty name";
inline constexpr std::string_view list_long_name = "--files-from '%s' holds a name longer than %d bytes";
inline constexpr std::string_view out_of_memory_reading = "out of memory reading '%s'";
inline constexpr std::string_view out_of_memory = "out of memory";  // status 41, outside any conversion
// The output of an input, or the report, is a file the run reads or writes.
inline constexpr std::string_view output_is_input = "'%s' is the input '%s'";
inline constexpr std::string_view output_is_side_file = "'%s' is the file '%s' this run reads";
inline constexpr std::string_view magmom_is_output = "--magmom-out '%s' is the output '%s'";
inline constexpr std::string_view report_is_input = "the report '%s' is the input '%s'";
inline constexpr std::string_view report_is_output = "the report '%s' is the output '%s'";
inline constexpr std::string_view report_is_side_file = "the report '%s' is the file '%s' this run reads";
inline constexpr std::string_view report_unwritable = "cannot write the report '%s': %s";

// Species and moment option values. %s: the option without its dashes; %s: the
// value as given (quoted, non-printable bytes shown as ?); then as each says.
inline constexpr std::string_view not_labelled = "--%s %s: expected LABEL=%s";
inline constexpr std::string_view bad_label = "--%s %s: a label is one or two printable characters, not blanks";
inline constexpr std::string_view bad_file_name =
    "--%s %s: a file name is empty or holds a blank or a non-printable character";
inline constexpr std::string_view bad_mass = "--mass %s: a mass is a finite positive number (or auto)";
inline constexpr std::string_view bad_elements =
    "--elements %s: expected labels of one or two printable characters, separated by commas";
inline constexpr std::string_view bad_magmom = "--magmom %s: expected moments separated by blanks, N*VALUE repeating one";
inline constexpr std::string_view label_twice = "--%s: label %s given twice";  // the option, the label
inline constexpr std::string_view option_twice = "--%s given twice";
inline constexpr std::string_view bad_dir = "--%s %s: not a readable directory (%s)";  // ..., the system's text
inline constexpr std::string_view magmom_and_incar = "--magmom and --incar cannot be given together";
inline constexpr std::string_view incar_unreadable = "--incar %s: cannot be read (%s)";  // the file, the system's text
inline constexpr std::string_view incar_not_regular = "--incar %s is not a regular file";
inline constexpr std::string_view incar_no_magmom = "--incar %s: no MAGMOM tag";
inline constexpr std::string_view incar_bad_magmom = "--incar %s: MAGMOM = %s is not a list of moments";

// The help: this text, the general options' lines, the species heading, the
// species options' lines, the end (each option's own line: options.cpp).
inline constexpr std::string_view help_start =
    "Usage: velkorin [OPTIONS] [INPUT...]\n"
    "Convert crystal structures from the POSCAR layout to STRU, and back.\n"
    "\n"
    "With no INPUT, ./POSCAR is converted to ./STRU. An INPUT is a file in the\n"
    "POSCAR layout (STRU is written beside it), a directory holding POSCAR, or -\n"
    "for standard input (STRU then goes to standard output). Gzipped inputs are\n"
    "decompressed as they are read. An INPUT whose first line (past blank lines\n"
    "and comments) starts with a STRU section keyword is read as STRU and written\n"
    "as POSCAR to INPUT.vasp beside it.\n"
    "\n";
inline constexpr std::string_view help_species =
    "\n"
    "Species and moments in STRU (LABEL: a species label as STRU writes it):\n";
inline constexpr std::string_view help_end =
    "\n"
    "Exit status: 0 converted; 1-7 the input was refused; 8 a usage error; 10 not\n"
    "everything asked was done; 11 the options do not fit an input; 130, 143, 129\n"
    "interrupted by SIGINT, SIGTERM, SIGHUP; other numbers, a file could not be read\n"
    "or written (see the manual page).\n";

inline constexpr std::string_view version_prefix = "velkorin ";

// Several inputs, on standard error.
inline constexpr std::string_view line_separator = ": ";
inline constexpr std::string_view killed_by_signal = "killed by signal %s";
inline constexpr std::string_view worker_killed_by_signal = "its worker was killed by signal %s";
inline constexpr std::string_view not_started = "not started (interrupted)";
inline constexpr std::string_view no_report = "the conversion ended without a report";
inline constexpr std::string_view no_process = "no process could be started for it: %s";
inline constexpr std::string_view skipped_exists = "skipped, '%s' exists";
inline constexpr std::string_view progress_converted = "converted %s of %s, %s failed";
inline constexpr std::string_view progress_checked = "checked %s of %s, %s failed";
inline constexpr std::string_view summary_converted = "velkorin: %s converted, %s failed";
inline constexpr std::string_view summary_valid = "velkorin: %s valid, %s failed";
inline constexpr std::string_view summary_skipped = ", %s skipped";
inline constexpr std::string_view summary_not_started = ", %s not started (interrupted)";
// After the summary: a LABEL=VALUE option (--mass, the label, the value) that named no species of any input.
inline constexpr std::string_view label_named_nothing = "velkorin: %s %s=%s named no species of any input";
// Moves to the start of the line and clears it (a terminal's control sequence).
inline constexpr std::string_view clear_line = "\r\033[K";

// A converted input's labels without a names line, after "INPUT: ". %s: the
// labels as STRU writes them, one blank between; then the POTCAR's path.
inline constexpr std::string_view labels_from_positions = "no species names line; labels %s taken from the position lines";
inline constexpr std::string_view labels_from_title = "no species names line; labels %s taken from the title";
inline constexpr std::string_view labels_from_potcar = "no species names line; labels %s taken from %s";
inline constexpr std::string_view labels_numbered = "no species names line; labels %s used (give --elements or --potcar)";

// A converted STRU input's line, after "INPUT: ", for what its POSCAR cannot
// hold; %s: the items below, ", " between.
inline constexpr std::string_view not_carried = "not carried into POSCAR: %s";
inline constexpr std::string_view dropped_velocities = "velocities";
inline constexpr std::string_view dropped_lambda = "lambda";
inline constexpr std::string_view dropped_sc = "sc";
inline constexpr std::string_view dropped_moments_hint = "moments (give --magmom-out FILE)";
inline constexpr std::string_view dropped_moments = "moments";  // in the report's "dropped"

// The report's "labels_from" values, by where the labels came from.
inline constexpr std::string_view labels_from_names_line = "names line";
inline constexpr std::string_view labels_from_elements = "elements";
inline constexpr std::string_view labels_from_potcar_file = "potcar";
inline constexpr std::string_view labels_from_position_lines = "positions";
inline constexpr std::string_view labels_from_title_words = "title";
inline constexpr std::string_view labels_from_none = "none";
inline constexpr std::string_view labels_from_stru = "stru";

// How texts name standard input.
inline constexpr std::string_view standard_input = "standard input";

}  // namespace velkorin::texts

namespace velkorin {

// The texts above are filled as refusal lines are.
using textio::filled;

}  // namespace velkorin

// The converter's own refusals, after the reader's: exit status and line of each
// (see textio/stops.hpp).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "mod_stru/refusals.hpp"
#include "textio/stops.hpp"

namespace velkorin::refusals {

using mod_stru::refusals::field_overflow;  // the writer's

// Options that do not fit the input (species files, masses, labels, moments).
// %s: the species label; %s: the directory as given.
inline constexpr textio::refusal_text no_pp_in_dir{11, "   ERROR: no pseudopotential file for species %s in %s. Stop!!!"};
// %d: how many; %s: the label; %s: the directory; %s: the files, blank-separated.
inline constexpr textio::refusal_text pp_files_in_dir{11, "   ERROR: %d pseudopotential files for species %s in %s: %s. Stop!!!"};
// %s: the label.
inline constexpr textio::refusal_text no_pp{11, "   ERROR: no pseudopotential file for species %s. Stop!!!"};
inline constexpr textio::refusal_text no_orb_in_dir{11, "   ERROR: no orbital file for species %s in %s. Stop!!!"};
inline constexpr textio::refusal_text orb_files_in_dir{11, "   ERROR: %d orbital files for species %s in %s: %s. Stop!!!"};
inline constexpr textio::refusal_text no_orb{11, "   ERROR: no orbital file for species %s. Stop!!!"};
// %s, %s: the label.
inline constexpr textio::refusal_text no_mass{11, "   ERROR: no mass for species %s (give --mass %s=VALUE). Stop!!!"};
// A count with its noun, "1 label" or "2 labels": counted() fills the %s of the
// two refusals below.
struct noun {
    std::string_view one, many;
};
inline constexpr noun labels{"label", "labels"};
inline constexpr noun values{"value", "values"};
inline constexpr noun atoms{"atom", "atoms"};
inline std::string counted(std::uint64_t n, const noun& w) { return textio::filled("%d %s", {n, n == 1 ? w.one : w.many}); }
// %s: the labels counted; %d species.
inline constexpr textio::refusal_text elements_count{11, "   ERROR: --elements gives %s for %d species. Stop!!!"};
// %s: where the list comes from ("--magmom"); %s: the values counted; %s: the
// atoms counted; %d, %d: the counts that fit.
inline constexpr textio::refusal_text moment_count{11, "   ERROR: %s gives %s for %s (%d or %d expected). Stop!!!"};
// %s: the POTCAR's path; %d species; %s: the input's name; %d species.
inline constexpr textio::refusal_text potcar_count{11, "   ERROR: %s holds %d species but %s counts %d. Stop!!!"};
// %s: the POTCAR's path; %d: the dataset, from 1; %s: its name.
inline constexpr textio::refusal_text potcar_no_element{11, "   ERROR: %s dataset %d names no element ('%s'). Stop!!!"};
// %s: the POTCAR's path; %s: the system's text.
inline constexpr textio::refusal_text potcar_unreadable{11, "   ERROR: %s cannot be read: %s. Stop!!!"};
// %s: the option ("--mass"); %s: its label; %s: the input's name.
inline constexpr textio::refusal_text label_names_no_species{11, "   ERROR: %s names %s, which is no species of %s. Stop!!!"};
// Its text for a POTCAR that is a FIFO, a device or a directory.
inline constexpr std::string_view not_regular = "not a regular file";
// %s: the input's name.
inline constexpr textio::refusal_text no_potcar_beside{11, "   ERROR: no POTCAR beside %s. Stop!!!"};

}  // namespace velkorin::refusals

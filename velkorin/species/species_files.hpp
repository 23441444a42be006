// Species files found in a directory (--pp-dir, --orb-dir): the listing taken
// once, and the files that belong to a species label.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "velkorin/species/species_options.hpp"

namespace velkorin {

// File name endings of pseudopotential and of orbital files.
inline constexpr std::string_view pp_endings[] = {".upf", ".UPF", ".psp8", ".vwr", ".blps"};
inline constexpr std::string_view orb_endings[] = {".orb"};

// Lists the directory: the regular files (links followed) whose names end in
// one of the endings and hold no blank nor non-printable byte, sorted by name.
// 0, or the errno of the failed open or read.
int list_species_dir(const std::string& path, std::span<const std::string_view> endings, species_dir& out);

// The files of the listing whose names begin with the label (ASCII letters of
// either case) followed by a character that is not a letter: `Si` takes Si.upf,
// si_ONCV.upf and SI.UPF, `S` takes none of them.
std::vector<std::string_view> files_of_species(const species_dir& dir, std::string_view label);

}  // namespace velkorin

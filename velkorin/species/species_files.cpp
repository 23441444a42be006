// Directory listings for species files, and matching their names to labels.
#include "velkorin/species/species_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "textio/numeric.hpp"
#include "velkorin/species/printable.hpp"

namespace velkorin {

namespace {

using textio::is_letter;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// The name begins with the label, ASCII letters of either case alike.
bool begins_with_label(std::string_view name, std::string_view label) {
    return name.size() >= label.size() &&
           std::equal(label.begin(), label.end(), name.begin(), [](char a, char b) { return lower(a) == lower(b); });
}

bool ends_in_one_of(std::string_view name, std::span<const std::string_view> endings) {
    return std::any_of(endings.begin(), endings.end(), [&](std::string_view e) { return name.ends_with(e); });
}

}  // namespace

int list_species_dir(const std::string& path, std::span<const std::string_view> endings, species_dir& out) {
    out.path = path;
    out.files.clear();
    DIR* d = ::opendir(path.c_str());
    if (d == nullptr) return errno;
    int error = 0;
    while (true) {
        errno = 0;
        const dirent* e = ::readdir(d);
        if (e == nullptr) {
            error = errno;
            break;
        }
        const std::string_view name = e->d_name;
        // A name that STRU's line could not hold as it is is no candidate.
        if (!ends_in_one_of(name, endings) || !is_file_name(name)) continue;
        struct stat st;
        if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) out.files.emplace_back(name);
    }
    ::closedir(d);
    std::sort(out.files.begin(), out.files.end());
    return error;
}

std::vector<std::string_view> files_of_species(const species_dir& dir, std::string_view label) {
    std::vector<std::string_view> found;
    for (const std::string& f : dir.files)
        if (f.size() > label.size() && begins_with_label(f, label) && !is_letter(f[label.size()])) found.emplace_back(f);
    return found;
}

}  // namespace velkorin

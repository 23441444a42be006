// Directory listings for species files, and matching their names to labels.
#include "velkorin/species_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "textio/numeric.hpp"

namespace velkorin {

namespace {

using textio::is_letter;


bool ends_in_one_of(std::string_view name, std::span<const std::string_view> endings) {
    return std::any_of(endings.begin(), endings.end(), [&](std::string_view e) { return name.ends_with(e); });
}

}  // namespace

// The old listing is dropped before the open, so a failed open leaves no files; after a failed
// read, the names found so far remain.
int list_species_dir(const std::string& path, std::span<const std::string_view> endings, species_dir& out) {
    out.path = path;
    out.files.clear();
    DIR* d = ::opendir(path.c_str());
    if (d == nullptr) return errno;
    int error = 0;
    while (true) {
        // A null from readdir means the end or a failure, and only errno tells them apart; calls
        // in the previous round may have left it set.
        errno = 0;
        const dirent* e = ::readdir(d);
        if (e == nullptr) {
            error = errno;
            break;
        }
        const std::string_view name = e->d_name;
        if (!ends_in_one_of(name, endings)) continue;
        struct stat st;
        if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) out.files.emplace_back(name);
    }
    ::closedir(d);
    // readdir promises no order; sorting makes the listing repeatable.
    std::sort(out.files.begin(), out.files.end());
    return error;
}

// Case counts here: `S` takes S.upf but neither s.upf nor Si.upf. The views point into dir.files,
// so the listing must outlive them.
std::vector<std::string_view> files_of_species(const species_dir& dir, std::string_view label) {
    std::vector<std::string_view> found;
    for (const std::string& f : dir.files)
        if (f.size() > label.size() && f.starts_with(label) && !is_letter(f[label.size()])) found.emplace_back(f);
    return found;
}

}  // namespace velkorin

// Outputs replaced whole: a new file made beside the output, renamed over it once
// complete, and removed on any other end (a signal handler's included).
#pragma once
#include <string_view>

namespace textio {

// A new file that will take an output's place: its descriptor, its path (as
// unlink takes it), and its entry among the new files of this process.
struct new_file {
    int fd = -1;
    int slot = -1;
    const char* path = nullptr;
    bool replaces = false;  // the output was there when the new file was made
};

enum class new_file_plan {
    made,    // the new file is open: write it, then commit or discard it
    direct,  // nothing made: the output is opened and written where it is
    failed,  // nothing made, and the output must not be written in place: the errno says why
};

// For the output `name` (the path as given, recorded as `path` with the working
// directory): a new file named prefix and six characters, created exclusively
// in the output's directory, with the output's permission bits (0666 less the
// umask when there is none). `direct` when the output is not, and will not be,
// a regular file; when its recorded path, or a symbolic link on the way to it,
// lies under /dev/ or /proc/; when it exists but does not open for writing (so
// that its open refuses it as ever); or when no new file can be made for lack
// of permission or, the output being absent, for any reason (its open then
// meets the failure). `failed`, with the errno, when an existing output's new
// file cannot be made for another reason (no inode left).
new_file_plan begin_new_file(std::string_view name, std::string_view path, const char* prefix, new_file& f,
                             int& error);

// Closes the new file and renames it over the output `name`; the new file is
// removed when either fails. 0, or the errno of the failure; `at_close` tells
// which step failed.
int commit_new_file(new_file& f, std::string_view name, bool& at_close);

// From now on in this process, the old file that a committed new file replaced
// stays under the new file's name until remove_new_outputs, or a stop signal,
// removes it: a batch child tells its outcome first.
void keep_replaced_files();

// Closes and removes the new file (one this process made: a forked child only
// closes its descriptor).
void discard_new_file(new_file& f);

// Removes every new file this process has made and not yet committed or
// discarded. Async-signal-safe: only getpid and unlink.
void remove_new_outputs() noexcept;

}  // namespace textio

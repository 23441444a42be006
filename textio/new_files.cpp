// New files that replace outputs whole: where one may be made, its exclusive
// creation under a fixed-length name, the rename over the output, and the
// process-wide list of the new files that a signal handler removes.
#include "textio/new_files.hpp"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace textio {

namespace {

// One new file of this process: a path unlink takes as it is, owned by the
// process whose id is in `owner` (0: free). A child forked while the parent has
// a new file inherits the entry, and must never remove the parent's file.
struct slot {
    volatile std::sig_atomic_t owner = 0;
    char path[PATH_MAX];
};
// The STRU of a conversion and the report file, with room to spare.
slot slots[4];

constexpr std::size_t random_chars = 6;

bool is_under_special(std::string_view absolute) {
    // The first component, skipping empty and "." ones.
    std::size_t i = 0;
    for (;;) {
        while (i < absolute.size() && absolute[i] == '/') ++i;
        if (absolute.substr(i, 2) == "./") {
            i += 2;
            continue;
        }
        break;
    }
    const std::string_view rest = absolute.substr(i);
    const std::string_view first = rest.substr(0, rest.find('/'));
    return first == "dev" || first == "proc";
}

// The directory part of a path as given, with its last '/'; empty for a bare name.
std::string_view directory_of(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
}

// True when a symbolic link on the way from `name` names a path whose directory
// the system resolves under /dev/ or /proc/ (/dev/stdout, /dev/fd/N, ../../proc/self/fd/1).
bool link_leads_under_special(std::string name) {
    for (int hop = 0; hop < 40; ++hop) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(name.c_str(), target, sizeof target - 1);
        if (n < 0) return false;  // the end of the chain
        target[n] = '\0';
        std::string next;
        if (target[0] != '/') next = directory_of(name);
        next.append(target, static_cast<std::size_t>(n));
        if (next.front() == '/' && is_under_special(next)) return true;
        const std::string_view d = directory_of(next);
        const std::string dir = d.empty() ? std::string(".") : std::string(d);
        char real[PATH_MAX];
        if (::realpath(dir.c_str(), real) != nullptr && is_under_special(real)) return true;
        name = std::move(next);
    }
    return false;  // too many links: the open says so
}

// Six characters of [0-9A-Za-z] that differ from call to call and between processes.
void fill_random(char* p) {
    static constexpr char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    static std::uint64_t counter = 0;
    // Random bits from the kernel rather than the clock: the clock's first read
    // in each batch child faults in the vDSO's pages. A name that exists already
    // is only tried again (the file is created exclusively).
    std::uint64_t seed = 0;
    if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) seed = 0;
    std::uint64_t z = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15u ^ seed ^
                      (++counter * 0xBF58476D1CE4E5B9u);
    // splitmix64's finalizer spreads every bit of the seed over the characters.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    for (std::size_t i = 0; i < random_chars; ++i) {
        p[i] = alphabet[z % 62];
        z /= 62;
    }
}

// The stop signals are held while a new file is made and entered, so that
// none can end the process with the file made but not yet listed.
struct stop_signals_held {
    sigset_t old;
    stop_signals_held() {
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, SIGINT);
        sigaddset(&s, SIGTERM);
        sigaddset(&s, SIGHUP);
        ::sigprocmask(SIG_BLOCK, &s, &old);
    }
    ~stop_signals_held() { ::sigprocmask(SIG_SETMASK, &old, nullptr); }
    stop_signals_held(const stop_signals_held&) = delete;
    stop_signals_held& operator=(const stop_signals_held&) = delete;
};

// The file-creation mask, which only reading it changes (and sets back). Read
// once, at the start of the process, so that batch children inherit it.
mode_t read_umask() {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}
const mode_t process_umask = read_umask();

// Makes the new file in dir with the permission bits of `mode` less the umask;
// the descriptor, or -1 with errno.
int make(std::string_view dir, const char* prefix, mode_t mode, new_file& f) {
    const std::size_t prefix_len = std::strlen(prefix);
    if (dir.size() + prefix_len + random_chars >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const stop_signals_held held;
    const pid_t self = ::getpid();
    slot* s = nullptr;
    for (slot& candidate : slots)
        if (candidate.owner != self) {
            s = &candidate;
            break;
        }
    if (s == nullptr) {
        errno = EMFILE;
        return -1;
    }
    if (!dir.empty()) std::memcpy(s->path, dir.data(), dir.size());
    std::memcpy(s->path + dir.size(), prefix, prefix_len);
    char* chars = s->path + dir.size() + prefix_len;
    chars[random_chars] = '\0';
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        fill_random(chars);
        fd = ::open(s->path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST && errno != EINTR) break;
    }
    if (fd < 0) return -1;
    s->owner = self;
    f.fd = fd;
    f.slot = static_cast<int>(s - slots);
    f.path = s->path;
    return fd;
}

// The old file that a new one replaced is left to remove_new_outputs.
bool keep_replaced = false;

void release(new_file& f) {
    if (f.slot >= 0) slots[f.slot].owner = 0;
    f = new_file{};
}

}  // namespace

new_file_plan begin_new_file(std::string_view name, std::string_view path, const char* prefix, new_file& f,
                             int& error) {
    error = 0;
    if (is_under_special(path)) return new_file_plan::direct;
    const std::string n(name);
    struct stat st;
    bool exists = false;
    mode_t mode = 0;
    if (::lstat(n.c_str(), &st) != 0) {
        // A name the system cannot look at: its open tells why.
        if (errno != ENOENT) return new_file_plan::direct;
    } else {
        if (S_ISLNK(st.st_mode)) {
            if (link_leads_under_special(n)) return new_file_plan::direct;
            if (::stat(n.c_str(), &st) != 0) {
                if (errno != ENOENT) return new_file_plan::direct;
                st.st_mode = 0;  // a link to nothing: replaced like an absent output
            }
        }
        if (st.st_mode != 0) {
            if (!S_ISREG(st.st_mode)) return new_file_plan::direct;
            // A file that does not open for writing is refused by its own open.
            if (::faccessat(AT_FDCWD, n.c_str(), W_OK, AT_EACCESS) != 0) return new_file_plan::direct;
            exists = true;
            mode = st.st_mode & 07777;
        }
    }
    if (make(directory_of(name), prefix, exists ? mode & 0777 : 0666, f) < 0) {
        const int e = errno;
        if (!exists || e == EACCES || e == EROFS || e == ENAMETOOLONG) return new_file_plan::direct;
        error = e;
        return new_file_plan::failed;
    }
    f.replaces = exists;
    // The bits of the file replaced, when the umask took some of them (a change
    // of the new inode saved in most runs); a file system that keeps none keeps
    // the new file's.
    if (exists && (mode & ~process_umask) != mode) {
        [[maybe_unused]] const int ignored = ::fchmod(f.fd, mode);
    }
    return new_file_plan::made;
}

int commit_new_file(new_file& f, std::string_view name, bool& at_close) {
    at_close = true;
    // Linux has released the descriptor even when close reports EINTR.
    if (::close(f.fd) != 0 && errno != EINTR) {
        const int e = errno;
        f.fd = -1;
        discard_new_file(f);
        return e;
    }
    f.fd = -1;
    at_close = false;
    const std::string n(name);
    // Exchanged with the old file, which is then removed under the new file's
    // name: the same as a rename over it, without the flush of the new data
    // that ext4 starts when a rename replaces a file (0.2 ms for a small STRU).
    // An output that was not there is renamed into place at once.
    if (f.replaces && ::renameat2(AT_FDCWD, f.path, AT_FDCWD, n.c_str(), RENAME_EXCHANGE) == 0) {
        if (keep_replaced) {
            struct stat st;
            if (::fstatat(AT_FDCWD, f.path, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
                f = new_file{};  // its entry stays, naming the old file
                return 0;
            }
        } else if (::unlink(f.path) == 0 || errno != EISDIR) {
            release(f);
            return 0;
        }
        // A directory took the output's place meanwhile: it gets it back.
        ::renameat2(AT_FDCWD, f.path, AT_FDCWD, n.c_str(), RENAME_EXCHANGE);
        discard_new_file(f);
        return EISDIR;
    }
    // No old file, or a file system that cannot exchange: a plain rename.
    const int exchange_error = f.replaces ? errno : ENOENT;
    const bool plain = exchange_error == ENOENT || exchange_error == EINVAL || exchange_error == ENOSYS ||
                       exchange_error == ENOTSUP || exchange_error == EXDEV;
    if (!plain || ::rename(f.path, n.c_str()) != 0) {
        const int e = errno;
        discard_new_file(f);
        return e;
    }
    release(f);
    return 0;
}

void discard_new_file(new_file& f) {
    if (f.fd >= 0) ::close(f.fd);
    // A forked child that drops its copy of the parent's entry leaves the file to the parent.
    if (f.path != nullptr && f.slot >= 0 && slots[f.slot].owner == ::getpid()) ::unlink(f.path);
    release(f);
}

void keep_replaced_files() { keep_replaced = true; }

void remove_new_outputs() noexcept {
    const pid_t self = ::getpid();
    for (slot& s : slots)
        if (s.owner == self) ::unlink(s.path);
}

}  // namespace textio

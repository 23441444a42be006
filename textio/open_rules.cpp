// The open rules: how a name is recorded, how an output or input file is
// opened, and which failure a refused open is.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "textio/connection_table.hpp"
#include "textio/connections.hpp"
#include "textio/io_failure.hpp"
#include "textio/new_files.hpp"

namespace textio {

namespace {

int open_failure_number(int err) {
    switch (err) {
        case ENOENT: return file_not_found;
        case EACCES:
        case EROFS: return permission_denied;
        case ENOTDIR:
        case ENAMETOOLONG: return file_name_error;
        case ENXIO:
        case ENODEV: return no_such_device;
        default: return open_failure;
    }
}

// Opens with retries on EINTR.
int open_retrying(const char* path, int flags, mode_t mode) {
    int fd;
    do fd = ::open(path, flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool is_fifo(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

void clear_nonblocking(int fd) {
    if (int fl = ::fcntl(fd, F_GETFL); fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
}

// Connects the output where it is: created with mode 0666 less the umask if
// missing, an existing file opened without emptying.
void connect_in_place(int unit, std::string_view name, std::string path) {
    std::string n(name);
    // A FIFO is opened for writing only, so the run is never its own reader:
    // without a reader the open fails at once (ENXIO) instead of waiting for one.
    const int access = is_fifo(n) ? O_WRONLY | O_NONBLOCK : O_RDWR;
    bool readonly = false;
    int fd = open_retrying(n.c_str(), access | O_CREAT, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        // The retry keeps create-if-missing: an unwritable directory without the
        // file still fails, with permission denied.
        fd = open_retrying(n.c_str(), O_RDONLY | O_CREAT | (access & O_NONBLOCK), 0666);
        readonly = fd >= 0;
    }
    if (fd < 0) {
        int err = errno;
        raise_io_failure(open_failure_number(err), unit, path, err);
    }
    if (access & O_NONBLOCK) clear_nonblocking(fd);
    connection c;
    c.unit = unit;
    c.path = std::move(path);
    c.out = std::make_unique<output_file>();
    c.out->fd = fd;
    c.out->readonly = readonly;
    add_connection(std::move(c));
}

}  // namespace

// The working directory and a slash, found once: the program never changes it,
// and batch children inherit what the parent found. Any length: one longer than
// the system's path limit is still found (the C library walks up to the root
// for it). The buffer on the stack serves every usual one without the C
// library's own allocation, whose first use in a batch child costs a lazy
// symbol binding. "./" when none can be found.
const std::string& working_directory() {
    static std::string found;
    if (!found.empty()) return found;
    char buf[PATH_MAX + 1];
    const char* dir = ::getcwd(buf, sizeof buf);
    char* long_dir = nullptr;
    for (int attempt = 0; attempt < 5 && dir == nullptr; ++attempt) dir = long_dir = ::getcwd(nullptr, 0);
    if (dir != nullptr) {
        found = dir;
        found += '/';
    }
    std::free(long_dir);
    static const std::string none = "./";
    return found.empty() ? none : found;
}

std::string record_path(std::string_view name, int) {
    std::string path;
    if (!name.empty() && name.front() == '/') {
        path = name;
    } else {
        path = working_directory();
        path += name;
    }
    return path;
}

bool file_exists(std::string_view name) {
    std::string n(name);
    struct stat st;
    if (::stat(n.c_str(), &st) == 0) return true;
    return errno != ENOENT;
}

void connect_output(int unit, std::string_view name) { connect_in_place(unit, name, record_path(name, unit)); }

void connect_output(int unit, std::string_view name, const char* new_file_prefix) {
    std::string path = record_path(name, unit);
    // The connection first: once the new file exists, dropping the connection
    // removes it.
    connection c;
    c.unit = unit;
    c.out = std::make_unique<output_file>();
    c.out->name = name;
    int err = 0;
    switch (begin_new_file(name, path, new_file_prefix, c.out->fresh, err)) {
        case new_file_plan::made: break;
        case new_file_plan::direct: return connect_in_place(unit, name, std::move(path));
        case new_file_plan::failed: raise_io_failure(open_failure_number(err), unit, std::move(path), err);
    }
    c.path = std::move(path);
    c.out->fd = c.out->fresh.fd;
    c.out->owns_fd = false;      // the new file's close is its commit
    c.out->cut_pending = false;  // a new file: empty, writable
    add_connection(std::move(c));
}

int open_for_reading(int unit, const std::string& name, const std::string& path) {
    // Opened for reading only: the input is never written, and a read-write open
    // could have side effects on special files.
    // Non-blocking for the open only: a FIFO without a writer would otherwise
    // hang the run; reading it then meets the end of the file.
    int fd = open_retrying(name.c_str(), O_RDONLY | O_NONBLOCK, 0);
    if (fd < 0) {
        int err = errno;
        raise_io_failure(open_failure_number(err), unit, path, err);
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        raise_io_failure(open_failure, unit, path, EISDIR);
    }
    clear_nonblocking(fd);
    return fd;
}

}  // namespace textio

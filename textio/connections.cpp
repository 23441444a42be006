#include "textio/connections.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "textio/io_failure.hpp"

namespace textio {

namespace {

constexpr std::size_t out_capacity = std::size_t{1} << 20;  // flushed when full
constexpr std::size_t in_block = std::size_t{1} << 20;      // bytes per read() of input
constexpr std::size_t max_path = 4096;

struct output_file {
    int fd = -1;
    bool owns_fd = true;
    bool readonly = false;     // opened read-only after a refused read-write open
    bool cut_pending = true;   // cut the file at the first record written
    bool failed = false;       // a write was refused; nothing more is written
    std::vector<char> buf;
    std::size_t used = 0;
    std::vector<char> spare;  // the second buffer of runs written while the next is filled
};

}  // namespace

struct input_file {
    int unit = 0;
    int fd = -1;
    std::string path;
    std::vector<char> buf;
    std::size_t begin = 0;  // first unread byte
    std::size_t end = 0;    // end of the bytes read so far
    bool eof = false;
    int refused = 0;        // errno of a refused read ahead, raised when its data is needed
    // The block read ahead: a copy of the partial record that ends the held
    // records, then what one read gave after it.
    std::vector<char> ahead;
    std::size_t ahead_partial = 0, ahead_end = 0;
    bool ahead_eof = false;
    int ahead_errno = 0;
    std::size_t serial_bytes = 0;
};

namespace {

struct connection {
    int unit = 0;
    std::string path;
    std::unique_ptr<output_file> out;
    std::unique_ptr<input_file> in;
};

// The table of open connections; unit 6 (standard output) is pre-connected.
[[gnu::noinline]] std::vector<connection> initial_table() {
    std::vector<connection> v;
    connection c;
    c.unit = unit_stdout;
    c.path = "/dev/stdout";
    c.out = std::make_unique<output_file>();
    c.out->fd = STDOUT_FILENO;
    c.out->owns_fd = false;
    c.out->cut_pending = false;
    v.push_back(std::move(c));
    return v;
}

std::vector<connection>& table() {
    static std::vector<connection> t = initial_table();
    return t;
}

// The entry find returned last: every record of a read or write asks for the
// same unit again. Whatever adds to or removes from the table forgets it.
constexpr std::size_t no_entry = ~std::size_t{0};
std::size_t last_found = no_entry;

void table_changed() { last_found = no_entry; }

[[gnu::noinline]] connection* search(int unit) {
    auto& t = table();
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].unit == unit) {
            last_found = i;
            return &t[i];
        }
    }
    return nullptr;
}

inline connection* find(int unit) {
    auto& t = table();
    if (last_found < t.size() && t[last_found].unit == unit) [[likely]] return &t[last_found];
    return search(unit);
}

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

// Writes all n bytes; 0, or the errno of the refused write (a device that
// takes nothing is reported as full).
int write_quietly(int fd, const char* p, std::size_t n) noexcept {
    while (n > 0) {
        ssize_t k = ::write(fd, p, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (k == 0) return ENOSPC;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return 0;
}

[[noreturn]] void refused_write(connection& c, int err) {
    c.out->failed = true;
    c.out->used = 0;
    raise_io_failure(write_error, c.unit, c.path, err);
}

void write_all(connection& c, const char* p, std::size_t n) {
    if (const int err = write_quietly(c.out->fd, p, n)) refused_write(c, err);
}

void flush(connection& c) {
    output_file& o = *c.out;
    if (o.failed || o.used == 0) return;
    std::size_t n = o.used;
    o.used = 0;
    write_all(c, o.buf.data(), n);
}

// Called for the first record of a connection: a read-only connection refuses
// it, a regular file is cut at the write position (always its start here).
// An empty file is left as it is: on some file systems (ext4) cutting a file to
// zero length makes its close wait for the data to be written out.
void first_record(connection& c) {
    output_file& o = *c.out;
    if (o.readonly) raise_io_failure(readonly_write, c.unit, c.path, 0);
    o.cut_pending = false;
    struct stat st;
    if (::fstat(o.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        if (::ftruncate(o.fd, 0) != 0) {
            int err = errno;
            o.failed = true;
            raise_io_failure(write_error, c.unit, c.path, err);
        }
    }
}

void close_connection(connection& c, bool raise_errors) {
    if (c.out) {
        if (raise_errors) {
            flush(c);
        } else {
            try {
                flush(c);
            } catch (const io_failure&) {
            }
        }
        if (c.out->owns_fd && c.out->fd >= 0) {
            ::close(c.out->fd);
            c.out->fd = -1;
        }
    }
    if (c.in && c.in->fd >= 0) {
        ::close(c.in->fd);
        c.in->fd = -1;
    }
}

}  // namespace

std::string record_path(std::string_view name, int unit) {
    std::string path;
    if (!name.empty() && name.front() == '/') {
        path = name;
    } else {
        std::string dir;
        for (int attempt = 0; attempt < 5 && dir.empty(); ++attempt) {
            char buf[max_path + 1];
            if (::getcwd(buf, sizeof buf) != nullptr) dir = buf;
        }
        if (dir.empty()) {
            path = "./";
        } else {
            path = dir;
            path += '/';
        }
        path += name;
    }
    if (path.size() > max_path) raise_io_failure(file_name_error, unit, path, ENAMETOOLONG);
    return path;
}

bool file_exists(std::string_view name) {
    std::string n(name);
    struct stat st;
    if (::stat(n.c_str(), &st) == 0) return true;
    return errno != ENOENT;
}

void connect_output(int unit, std::string_view name) {
    std::string path = record_path(name, unit);
    std::string n(name);
    bool readonly = false;
    int fd = open_retrying(n.c_str(), O_RDWR | O_CREAT, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        // The retry keeps create-if-missing: an unwritable directory without the
        // file still fails, with permission denied.
        fd = open_retrying(n.c_str(), O_RDONLY | O_CREAT, 0666);
        readonly = fd >= 0;
    }
    if (fd < 0) {
        int err = errno;
        raise_io_failure(open_failure_number(err), unit, path, err);
    }
    connection c;
    c.unit = unit;
    c.path = std::move(path);
    c.out = std::make_unique<output_file>();
    c.out->fd = fd;
    c.out->readonly = readonly;
    table_changed();
    table().push_back(std::move(c));
}

void connect_input(int unit, std::string_view name) {
    std::string path = record_path(name, unit);
    std::string n(name);
    // Opened for reading only: the input is never written, and a read-write open
    // could have side effects on special files.
    // Non-blocking for the open only: a FIFO without a writer would otherwise
    // hang the run; reading it then meets the end of the file.
    int fd = open_retrying(n.c_str(), O_RDONLY | O_NONBLOCK, 0);
    if (fd < 0) {
        int err = errno;
        raise_io_failure(open_failure_number(err), unit, path, err);
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        raise_io_failure(open_failure, unit, path, EISDIR);
    }
    if (int fl = ::fcntl(fd, F_GETFL); fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    connection c;
    c.unit = unit;
    c.path = path;
    c.in = std::make_unique<input_file>();
    c.in->unit = unit;
    c.in->fd = fd;
    c.in->path = std::move(path);
    table_changed();
    table().push_back(std::move(c));
}

bool is_connected(int unit) { return find(unit) != nullptr; }

const std::string& connection_file(int unit) {
    static const std::string none;
    connection* c = find(unit);
    return c ? c->path : none;
}

void put_record(int unit, std::string_view text) {
    connection* c = find(unit);
    if (c == nullptr || !c->out) {
        // Writing to a unit that is not connected for output is a program error;
        // it is reported as a write failure rather than silently dropped.
        raise_io_failure(write_error, unit, c ? c->path : std::string(), EBADF);
    }
    output_file& o = *c->out;
    std::size_t need = text.size() + 1;
    if (o.used + need <= o.buf.size() && !o.cut_pending && !o.failed) [[likely]] {
        std::memcpy(o.buf.data() + o.used, text.data(), text.size());
        o.buf[o.used + text.size()] = '\n';
        o.used += need;
        return;
    }
    if (o.cut_pending) first_record(*c);
    if (o.failed) return;
    if (o.buf.empty()) o.buf.resize(out_capacity);
    if (o.used + need > o.buf.size()) {
        flush(*c);
        if (need > o.buf.size()) {  // a record larger than the buffer goes straight out
            write_all(*c, text.data(), text.size());
            write_all(*c, "\n", 1);
            return;
        }
    }
    std::memcpy(o.buf.data() + o.used, text.data(), text.size());
    o.buf[o.used + text.size()] = '\n';
    o.used += need;
}

namespace {

// The output that record_room last gave room in.
output_file* room_given = nullptr;

}  // namespace

char* records_room(int unit, std::size_t record_bytes, std::size_t most, std::size_t& fit, buffer_out* out) {
    connection* c = find(unit);
    if (c == nullptr || !c->out || most == 0) return nullptr;
    output_file& o = *c->out;
    if (o.cut_pending || o.failed || record_bytes == 0 || record_bytes > o.buf.size()) return nullptr;
    if (o.used + record_bytes > o.buf.size()) {
        if (out == nullptr) {
            flush(*c);
        } else {
            if (o.spare.size() != o.buf.size()) o.spare.resize(o.buf.size());
            *out = {unit, o.fd, o.buf.data(), o.used};
            o.buf.swap(o.spare);
            o.used = 0;
        }
    }
    fit = std::min(most, (o.buf.size() - o.used) / record_bytes);
    room_given = &o;
    return o.buf.data() + o.used;
}

void end_records(std::size_t bytes) { room_given->used += bytes; }

char* record_room(int unit, std::size_t n) {
    std::size_t fit = 0;
    return records_room(unit, n + 1, 1, fit);
}

void end_record(std::size_t n) {
    output_file& o = *room_given;
    o.buf[o.used + n] = '\n';
    o.used += n + 1;
}

int write_out(const buffer_out& b) noexcept { return b.bytes == 0 ? 0 : write_quietly(b.fd, b.data, b.bytes); }

void end_out(const buffer_out& b, int error) {
    if (error == 0) return;
    connection* c = find(b.unit);
    if (c != nullptr && c->out) refused_write(*c, error);
    raise_io_failure(write_error, b.unit, std::string(), error);
}

input_file& input_unit(int unit) {
    connection* c = find(unit);
    if (c == nullptr || !c->in) raise_io_failure(end_of_file, unit, c ? c->path : std::string(), 0);
    return *c->in;
}

int unit_of(const input_file& in) { return in.unit; }
const std::string& file_of(const input_file& in) { return in.path; }

namespace {

// Moves the partial record at the read position to the front, grows the buffer
// when it fills half of it (a record that long is rare), and reads a block.
void refill(input_file& in) {
    if (in.refused != 0) raise_io_failure(read_error, in.unit, in.path, in.refused);
    std::size_t rest = in.end - in.begin;
    if (in.begin > 0 && rest > 0) std::memmove(in.buf.data(), in.buf.data() + in.begin, rest);
    in.begin = 0;
    in.end = rest;
    if (in.buf.size() - in.end < in_block / 2) in.buf.resize(std::max(in.buf.size() * 2, in.end + in_block));
    ssize_t k;
    do k = ::read(in.fd, in.buf.data() + in.end, in.buf.size() - in.end);
    while (k < 0 && errno == EINTR);
    if (k < 0) raise_io_failure(read_error, in.unit, in.path, errno);
    if (k == 0) in.eof = true;
    in.end += static_cast<std::size_t>(k);
}

}  // namespace

bool next_record(input_file& in, std::string_view& record) {
    for (;;) {
        const char* base = in.buf.data();
        if (in.begin < in.end) {
            const void* nl = std::memchr(base + in.begin, '\n', in.end - in.begin);
            if (nl != nullptr) {
                std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(nl) - base);
                std::size_t len = stop - in.begin;
                if (len > 0 && base[stop - 1] == '\r') --len;  // one CR before the LF
                record = std::string_view(base + in.begin, len);
                in.begin = stop + 1;
                return true;
            }
        }
        if (in.eof || in.fd < 0) {
            if (in.begin < in.end) {  // last line without a line feed
                record = std::string_view(base + in.begin, in.end - in.begin);
                in.begin = in.end;
                return true;
            }
            return false;
        }
        refill(in);
    }
}

std::string_view held_records(input_file& in) {
    for (;;) {
        const char* base = in.buf.data();
        if (in.begin < in.end) {
            const void* nl = ::memrchr(base + in.begin, '\n', in.end - in.begin);
            if (nl != nullptr)
                return std::string_view(base + in.begin, static_cast<std::size_t>(static_cast<const char*>(nl) - base) + 1 - in.begin);
        }
        if (in.eof || in.fd < 0) return {};
        refill(in);
    }
}

void pass_held(input_file& in, std::size_t bytes) { in.begin += bytes; }

std::size_t& serial_bytes(input_file& in) { return in.serial_bytes; }

bool begin_ahead(input_file& in, std::string_view held) {
    if (in.eof || in.fd < 0 || in.refused != 0) return false;
    const std::size_t from = static_cast<std::size_t>(held.data() + held.size() - in.buf.data());
    in.ahead_partial = in.end - from;
    const std::size_t want = std::max(in.buf.size(), in.ahead_partial + in_block);
    if (in.ahead.size() < want) in.ahead.resize(want);
    if (in.ahead_partial > 0) std::memcpy(in.ahead.data(), in.buf.data() + from, in.ahead_partial);
    in.ahead_end = in.ahead_partial;
    in.ahead_eof = false;
    in.ahead_errno = 0;
    return true;
}

std::string_view read_ahead(input_file& in) noexcept {
    ssize_t k;
    do k = ::read(in.fd, in.ahead.data() + in.ahead_partial, in.ahead.size() - in.ahead_partial);
    while (k < 0 && errno == EINTR);
    if (k < 0) in.ahead_errno = errno;
    if (k == 0) in.ahead_eof = true;
    if (k > 0) in.ahead_end += static_cast<std::size_t>(k);
    const char* base = in.ahead.data();
    const void* nl = in.ahead_end > 0 ? ::memrchr(base, '\n', in.ahead_end) : nullptr;
    return nl == nullptr ? std::string_view() : std::string_view(base, static_cast<std::size_t>(static_cast<const char*>(nl) - base) + 1);
}

void take_ahead(input_file& in, std::size_t consumed) {
    in.begin += consumed;
    const std::size_t rest = in.end - in.begin;  // unread records, then the partial one
    if (rest == in.ahead_partial) {
        in.buf.swap(in.ahead);  // the partial record is at the front of what was read ahead
        in.begin = 0;
        in.end = in.ahead_end;
    } else {
        // Records were left unread: they and the partial record, then the new bytes.
        const std::size_t fresh = in.ahead_end - in.ahead_partial;
        if (in.begin > 0 && rest > 0) std::memmove(in.buf.data(), in.buf.data() + in.begin, rest);
        if (in.buf.size() < rest + fresh) in.buf.resize(rest + fresh);
        if (fresh > 0) std::memcpy(in.buf.data() + rest, in.ahead.data() + in.ahead_partial, fresh);
        in.begin = 0;
        in.end = rest + fresh;
    }
    in.eof = in.ahead_eof;
    in.refused = in.ahead_errno;
}

void close_unit(int unit) {
    auto& t = table();
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].unit != unit) continue;
        connection c = std::move(t[i]);
        table_changed();
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(i));
        close_connection(c, true);
        return;
    }
}

void close_all(bool raise_errors) {
    auto& t = table();
    bool have_failure = false;
    io_failure first;
    for (auto& c : t) {
        try {
            close_connection(c, raise_errors);
        } catch (const io_failure& f) {
            if (!have_failure) first = f;
            have_failure = true;
        }
    }
    // Standard output stays pre-connected; everything else is gone.
    table_changed();
    std::erase_if(t, [](const connection& c) { return c.unit != unit_stdout; });
    if (have_failure) throw first;
}

}  // namespace textio

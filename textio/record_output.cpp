// Buffered record output: records appended to a unit's buffer of a megabyte,
// written out with few system calls; an existing file written over and cut to
// its new length.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "textio/connection_table.hpp"
#include "textio/connections.hpp"
#include "textio/io_failure.hpp"

namespace textio {

namespace {

constexpr std::size_t out_capacity = std::size_t{1} << 20;  // flushed when full

// Writes all n bytes, counting them in *done; 0, or the errno of the refused
// write (a device that takes nothing is reported as full; a pipe whose reader
// has gone as EPIPE).
int write_quietly(int fd, const char* p, std::size_t n, std::uint64_t& done) noexcept {
    while (n > 0) {
        ssize_t k = ::write(fd, p, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (k == 0) return ENOSPC;
        p += k;
        n -= static_cast<std::size_t>(k);
        done += static_cast<std::uint64_t>(k);
    }
    return 0;
}

void write_all(connection& c, const char* p, std::size_t n) {
    if (c.out->memory != nullptr) {
        c.out->memory->append(p, n);
        c.out->written += n;
        return;
    }
    if (const int err = write_quietly(c.out->fd, p, n, c.out->written)) {
        c.out->failed = true;
        c.out->used = 0;
        // The file holds what reached it, as if it had been cut first.
        if (c.out->old_size > c.out->written) {
            [[maybe_unused]] const int ignored = ::ftruncate(c.out->fd, static_cast<off_t>(c.out->written));
        }
        c.out->old_size = 0;
        raise_io_failure(write_error, c.unit, c.path, err);
    }
}

// Called for the first record of a connection: a read-only connection refuses
// it. An existing regular file is written over from its start (the write
// position) and cut to the written length at its close: the same bytes as a
// cut before the first record, without cutting to zero length, which on some
// file systems (ext4) makes the close wait for the data to be written out.
void first_record(connection& c) {
    output_file& o = *c.out;
    if (o.readonly) raise_io_failure(readonly_write, c.unit, c.path, 0);
    o.cut_pending = false;
    struct stat st;
    if (::fstat(o.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        o.old_size = static_cast<std::uint64_t>(st.st_size);
}

// The output that records_room last gave room in.
output_file* room_given = nullptr;

}  // namespace

void flush(connection& c) {
    output_file& o = *c.out;
    if (o.failed || o.used == 0) return;
    std::size_t n = o.used;
    o.used = 0;
    write_all(c, o.buf.data(), n);
}

void cut_to_written(connection& c) {
    output_file& o = *c.out;
    if (o.failed || o.old_size <= o.written) return;
    o.old_size = 0;
    if (::ftruncate(o.fd, static_cast<off_t>(o.written)) != 0) {
        int err = errno;
        o.failed = true;
        raise_io_failure(write_error, c.unit, c.path, err);
    }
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

char* records_room(int unit, std::size_t record_bytes, std::size_t most, std::size_t& fit) {
    connection* c = find(unit);
    if (c == nullptr || !c->out || most == 0) return nullptr;
    output_file& o = *c->out;
    if (o.cut_pending || o.failed || record_bytes == 0 || record_bytes > o.buf.size()) return nullptr;
    if (o.used + record_bytes > o.buf.size()) flush(*c);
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

}  // namespace textio

// Inflating a descriptor's bytes with zlib for the reader; gzip members one
// after the other are one stream, as gzip itself reads them.
#include "velkorin/input/gzip_source.hpp"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "textio/io_failure.hpp"

namespace velkorin {

namespace {

constexpr std::size_t block_bytes = std::size_t{1} << 16;

// Reads the next compressed block; false at the end of the descriptor.
bool refill(gzip_input& in) {
    for (;;) {
        const ssize_t k = ::read(in.fd, in.block, block_bytes);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return false;
        if (k == 0) in.at_end = true;
        in.z->next_in = in.block;
        in.z->avail_in = static_cast<uInt>(k);
        return k > 0;
    }
}

long refused_read(int error) {
    errno = error;
    return -1;
}

// The first bytes, until there are enough to tell the gzip magic or the
// descriptor ends: a pipe may give a single byte first. False on a refused read.
bool read_head(gzip_input& in) {
    std::size_t have = 0;
    while (have < sizeof gzip_magic) {
        const ssize_t k = ::read(in.fd, in.block + have, block_bytes - have);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return false;
        if (k == 0) {
            in.at_end = true;
            break;
        }
        have += static_cast<std::size_t>(k);
    }
    in.z->next_in = in.block;
    in.z->avail_in = static_cast<uInt>(have);
    return true;
}

// The first call: the buffers and the inflater; with sniff, the first bytes
// decide whether anything is inflated (they are kept for the reader either way).
long start(gzip_input& in) {
    in.block = new (std::nothrow) unsigned char[block_bytes];
    in.z = new (std::nothrow) z_stream{};
    if (in.block == nullptr || in.z == nullptr) return refused_read(ENOMEM);
    // 16 + 15: a gzip wrapper around the largest window.
    if (inflateInit2(in.z, 16 + MAX_WBITS) != Z_OK) return refused_read(ENOMEM);
    if (!read_head(in)) return -1;
    if (in.sniff) {
        in.gzip = in.z->avail_in >= 2 && in.block[0] == gzip_magic[0] && in.block[1] == gzip_magic[1];
        in.held = in.z->avail_in;
    }
    return 0;
}

// Plain bytes: those read to look at first, then the descriptor's straight into
// the reader's buffer.
long pass_through(gzip_input& in, char* buffer, std::size_t n) {
    if (in.given < in.held) {
        const std::size_t m = std::min(n, in.held - in.given);
        std::memcpy(buffer, in.block + in.given, m);
        in.given += m;
        return static_cast<long>(m);
    }
    if (in.at_end) return 0;
    for (;;) {
        const ssize_t k = ::read(in.fd, buffer, n);
        if (k < 0 && errno == EINTR) continue;
        if (k == 0) in.at_end = true;
        return static_cast<long>(k);
    }
}

// After a member, zero bytes to the end of the descriptor are padding (gzip
// accepts them so); anything else among them is damage. 0, or the errno to refuse the read with.
int skip_zero_padding(gzip_input& in) {
    for (;;) {
        const z_stream& z = *in.z;
        if (std::any_of(z.next_in, z.next_in + z.avail_in, [](unsigned char b) { return b != 0; })) return EBADMSG;
        if (in.at_end) return 0;
        if (!refill(in) && !in.at_end) return errno;
    }
}

long inflate_some(gzip_input& in, char* buffer, std::size_t n) {
    z_stream& z = *in.z;
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = static_cast<uInt>(std::min<std::size_t>(n, 1u << 30));
    const uInt room = z.avail_out;
    while (!in.finished && z.avail_out == room) {
        if (z.avail_in == 0 && !in.at_end && !refill(in) && !in.at_end) return -1;
        const int r = inflate(&z, Z_NO_FLUSH);
        if (r == Z_STREAM_END) {
            // Another member may follow.
            if (z.avail_in == 0 && !in.at_end && !refill(in) && !in.at_end) return -1;
            if (z.avail_in == 0 || *z.next_in == 0) {
                if (const int error = z.avail_in == 0 ? 0 : skip_zero_padding(in); error != 0) return refused_read(error);
                in.finished = true;
                break;
            }
            inflateReset(&z);
            continue;
        }
        if (r == Z_MEM_ERROR) return refused_read(ENOMEM);
        if (r != Z_OK && r != Z_BUF_ERROR) return refused_read(EBADMSG);
        if (z.avail_out == room && z.avail_in == 0 && in.at_end) return refused_read(EBADMSG);  // truncated
    }
    return static_cast<long>(room - z.avail_out);
}

}  // namespace

bool begins_with_gzip_magic(int fd) {
    unsigned char head[2];
    return ::pread(fd, head, 2, 0) == 2 && head[0] == gzip_magic[0] && head[1] == gzip_magic[1];
}

long pull_gzip(void* context, char* buffer, std::size_t n) {
    gzip_input& in = *static_cast<gzip_input*>(context);
    if (in.block == nullptr && start(in) < 0) return -1;
    if (n == 0) return 0;
    return in.gzip ? inflate_some(in, buffer, n) : pass_through(in, buffer, n);
}

void read_to_end(gzip_input& in, int unit, const std::string& name) {
    if (in.block == nullptr || !in.gzip) return;
    char sink[16384];
    for (;;) {
        const long k = pull_gzip(&in, sink, sizeof sink);
        if (k == 0) return;
        if (k < 0) textio::raise_io_failure(textio::read_error, unit, name, errno);
    }
}

void release(gzip_input& in) {
    if (in.z != nullptr) inflateEnd(in.z);
    delete in.z;
    delete[] in.block;
    in.z = nullptr;
    in.block = nullptr;
    if (in.owns_fd && in.fd >= 0) ::close(in.fd);
    in.fd = -1;
}

}  // namespace velkorin

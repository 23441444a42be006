// Gzipped input decompressed as it is read: the pull function of a stream source
// over an open descriptor, and the test for the gzip magic.
#pragma once
#include <cstddef>
#include <string>

struct z_stream_s;

namespace velkorin {

// The context of one decompressed input. A corrupt or truncated stream is a
// refused read (-1, errno EBADMSG), which the reader reports as failure 39.
struct gzip_input {
    int fd = -1;                // read from
    bool owns_fd = false;       // closed by release
    bool sniff = false;         // the first bytes decide: gzip is decompressed, anything else passed through
    bool gzip = true;
    bool at_end = false;        // the descriptor gave its last byte
    bool finished = false;      // the last member ended and nothing follows
    unsigned char* block = nullptr;  // compressed bytes read from fd
    std::size_t held = 0;            // passthrough: bytes of block not yet given
    std::size_t given = 0;
    z_stream_s* z = nullptr;
};

// The first two bytes of a gzip stream.
inline constexpr unsigned char gzip_magic[2] = {0x1F, 0x8B};

// True when the descriptor's first two bytes (read in place, the offset kept) are
// the gzip magic. Only for descriptors that can be read in place (regular files).
bool begins_with_gzip_magic(int fd);

// Like read(2): bytes given, 0 at the end, -1 with errno on failure.
long pull_gzip(void* context, char* buffer, std::size_t n);

// After the reader has taken what it needs: the rest of a compressed stream
// inflated and dropped, so that damage anywhere in it (its checksum included)
// is failure 39 on the unit, before anything is written. Plain bytes are left.
void read_to_end(gzip_input& in, int unit, const std::string& name);

// Releases what pull_gzip allocated, and the descriptor when it owns it.
void release(gzip_input& in);

}  // namespace velkorin

// The I/O floor of a conversion: read the input file in large blocks, write as many bytes as
// its STRU has in large blocks, nothing in between. No converter can beat this on the same
// files, so the benchmark reports velkorin's time as a multiple of it.
//
//   io_floor BYTES [INPUT [OUTPUT]]     (defaults: POSCAR and STRU in the working directory)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr std::size_t block = 1u << 20;

int fail(const char* what, const char* path) {
    std::fprintf(stderr, "io_floor: %s %s: %s\n", what, path, std::strerror(errno));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t bytes = 0;
    if (argc < 2 || argc > 4 ||
        std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), bytes).ptr != argv[1] + std::strlen(argv[1])) {
        std::fputs("usage: io_floor BYTES [INPUT [OUTPUT]]\n", stderr);
        return 2;
    }
    const char* input = argc > 2 ? argv[2] : "POSCAR";
    const char* output = argc > 3 ? argv[3] : "STRU";
    const std::unique_ptr<char[]> buf(new char[block]);  // left uninitialised: only what is used is touched

    const int in = open(input, O_RDONLY);
    if (in < 0) return fail("open", input);
    for (;;) {
        const ssize_t got = read(in, buf.get(), block);
        if (got == 0) break;
        if (got < 0 && errno != EINTR) return fail("read", input);
    }
    close(in);

    // The content is a plausible atom record, so the pages written look like a STRU's.
    static const char record[] = "       0.1234567890123456       0.2345678901234567       0.3456789012345678  m  1  1  1\n";
    const std::size_t fill = bytes < block ? static_cast<std::size_t>(bytes) : block;
    for (std::size_t i = 0; i < fill; i += sizeof record - 1)
        std::memcpy(buf.get() + i, record, std::min(sizeof record - 1, fill - i));
    const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0) return fail("open", output);
    while (bytes > 0) {
        const std::size_t want = bytes < fill ? static_cast<std::size_t>(bytes) : fill;
        const ssize_t put = write(out, buf.get(), want);
        if (put < 0) {
            if (errno == EINTR) continue;
            return fail("write", output);
        }
        bytes -= static_cast<std::uint64_t>(put);
    }
    if (close(out) != 0) return fail("close", output);
    return 0;
}

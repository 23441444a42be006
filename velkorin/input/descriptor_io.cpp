// Descriptors read and written whole with POSIX calls, so a failure keeps its
// errno for the text that reports it.
#include "velkorin/input/descriptor_io.hpp"

#include <unistd.h>

#include <cerrno>

namespace velkorin {

int read_descriptor(int fd, std::string& out) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            return 0;
        } else if (errno != EINTR) {
            return errno;
        }
    }
}

int write_text(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t k = ::write(fd, text.data(), text.size());
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return errno;
        if (k == 0) return ENOSPC;
        text.remove_prefix(static_cast<std::size_t>(k));
    }
    return 0;
}

}  // namespace velkorin

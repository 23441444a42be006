// Descriptors read whole with POSIX calls, so a failure keeps its
// errno for the text that reports it.
#include "velkorin/whole_file.hpp"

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

}  // namespace velkorin

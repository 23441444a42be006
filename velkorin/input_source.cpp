// Choosing an input's source: a plain file source, or the gzip adapter over a
// descriptor when the first bytes say so.
#include "velkorin/input_source.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace velkorin {

textio::source source_for(const input& in, gzip_input& gz) {
    if (in.standard_input) {
        gz.fd = 0;
        gz.sniff = true;  // a pipe cannot be looked at in place: its first block decides
        return textio::stream_source(pull_gzip, &gz, std::string(text_name(in)));
    }
    if (!in.given.empty()) {
        // Looked at in place (pread): a file that cannot be opened or read that
        // way is left to the reader, which opens it and reports as for any file.
        const int fd = ::open(in.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 && begins_with_gzip_magic(fd)) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            gz.fd = fd;
            gz.owns_fd = true;
            gz.sniff = false;
            textio::source s = textio::stream_source(pull_gzip, &gz, in.path);
            s.path = in.path;  // diagnostics record the file, as for a plain input
            return s;
        }
        if (fd >= 0) ::close(fd);
    }
    return textio::file_source(in.path);
}

}  // namespace velkorin

// Choosing an input's source: a plain file source, or the gzip adapter over a
// descriptor, which inflates when the first bytes say so.
#include "velkorin/input/input_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "velkorin/input/input_kind.hpp"

namespace velkorin {

textio::source source_for(const input& in, gzip_input& gz) {
    if (in.standard_input) return standard_input_source(gz, std::string(text_name(in)));
    if (!in.given.empty()) {
        // Opened as the reader opens a file (a FIFO without a writer does not
        // hold the run). A file that cannot be opened, and a directory, are left
        // to the reader, which reports them as for any file.
        const int fd = ::open(in.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st;
        if (fd >= 0 && ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) {
            // A regular file is looked at in place, so that a plain one is read
            // by the reader itself, in its large blocks and with its size known;
            // a pipe, a FIFO or a device only by reading: its first bytes decide.
            const bool regular = S_ISREG(st.st_mode);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            gz.fd = fd;
            gz.owns_fd = true;
            if (regular && !begins_with_gzip_magic(fd)) {
                // Plain: the reader takes this descriptor, instead of opening
                // the file again (an open and two fstat less per input).
                textio::source s = textio::descriptor_source(fd, in.path);
                s.path = in.path;
                return s;
            }
            gz.sniff = !regular;
            textio::source s = textio::stream_source(pull_gzip, &gz, in.path);
            s.path = in.path;  // diagnostics record the file, as for a plain input
            return s;
        }
        if (fd >= 0) ::close(fd);
    }
    return textio::file_source(in.path);
}

}  // namespace velkorin

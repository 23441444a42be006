// The four ways of making a source.
#include "textio/source.hpp"

#include <utility>

namespace textio {

source file_source(std::string path) {
    source s;
    s.from = source::kind::file;
    // Copied before path is moved from; the other order could leave name empty.
    s.name = path;
    s.path = std::move(path);
    return s;
}

// Leaves path empty, so diagnostics know the file behind fd only if the caller sets path on the
// result.
source descriptor_source(int fd, std::string name) {
    source s;
    s.from = source::kind::descriptor;
    s.fd = fd;
    s.name = std::move(name);
    return s;
}

source memory_source(std::string_view bytes, std::string name) {
    source s;
    s.from = source::kind::memory;
    s.bytes = bytes;
    s.name = std::move(name);
    return s;
}

source stream_source(long (*pull)(void*, char*, std::size_t), void* context, std::string name) {
    source s;
    s.from = source::kind::stream;
    s.pull = pull;
    // Kept as a bare pointer: what it points to must outlive the last pull.
    s.context = context;
    s.name = std::move(name);
    return s;
}

}  // namespace textio

// Looking at an input's first lines before it is read, to choose its reader.
#include "velkorin/input/input_kind.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "mod_stru/stru_start.hpp"

namespace velkorin {

namespace {

// A STRU opens with its first keyword line; leading comments longer than this
// are taken for a POSCAR (--from stru reads such a file).
constexpr std::size_t head_most = std::size_t{1} << 20;
constexpr std::size_t first_look = 4096;

// Pulls bytes into head until the verdict is known; pull is like read(2).
template <class Pull>
bool head_says_stru(std::string& head, Pull pull) {
    for (;;) {
        const std::size_t have = head.size();
        if (have >= head_most) return false;
        const std::size_t want = have == 0 ? first_look : std::min(have, head_most - have);
        head.resize(have + want);
        const long k = pull(head.data() + have, want);
        head.resize(have + static_cast<std::size_t>(std::max(k, 0L)));
        const mod_stru::start_verdict v = mod_stru::stru_start(head, k <= 0);
        if (v != mod_stru::start_verdict::undecided) return v == mod_stru::start_verdict::stru;
    }
}

// Standard input's first bytes, decompressed, and the decompression's state.
struct held_input {
    bool taken = false;
    gzip_input gz;
    std::string head;
    std::size_t given = 0;
    int error = 0;  // the refused read that ended the look, given after the held bytes
    gzip_input* rest = nullptr;
};
held_input standard_input;

long pull_held(void* context, char* buffer, std::size_t n) {
    held_input& h = *static_cast<held_input*>(context);
    if (h.given < h.head.size()) {
        const std::size_t m = std::min(n, h.head.size() - h.given);
        std::memcpy(buffer, h.head.data() + h.given, m);
        h.given += m;
        return static_cast<long>(m);
    }
    if (h.error != 0) {
        errno = h.error;
        return -1;
    }
    return pull_gzip(h.rest, buffer, n);
}

}  // namespace

bool file_reads_as_stru(const std::string& path) {
    // Not even opened unless regular: opening a FIFO would let its writer in,
    // and closing it again would lose what it writes.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // One buffer for every input of a run: the parent of a batch looks at each
    // input before it forks, and its heap is what every child copies.
    static std::string head;
    head.clear();
    if (begins_with_gzip_magic(fd)) {
        gzip_input gz;
        gz.fd = fd;
        gz.owns_fd = true;
        const bool stru = head_says_stru(head, [&](char* p, std::size_t n) { return pull_gzip(&gz, p, n); });
        release(gz);
        return stru;
    }
    off_t at = 0;
    const bool stru = head_says_stru(head, [&](char* p, std::size_t n) {
        ssize_t k;
        do k = ::pread(fd, p, n, at);
        while (k < 0 && errno == EINTR);
        if (k > 0) at += k;
        return static_cast<long>(k);
    });
    ::close(fd);
    return stru;
}

bool standard_input_reads_as_stru() {
    held_input& h = standard_input;
    h.taken = true;
    h.gz.fd = 0;
    h.gz.sniff = true;
    return head_says_stru(h.head, [&](char* p, std::size_t n) {
        const long k = pull_gzip(&h.gz, p, n);
        if (k < 0) h.error = errno;
        return k;
    });
}

textio::source standard_input_source(gzip_input& gz, std::string name) {
    if (!standard_input.taken) {
        gz.fd = 0;
        gz.sniff = true;  // a pipe cannot be looked at in place: its first bytes decide
        return textio::stream_source(pull_gzip, &gz, std::move(name));
    }
    gz = std::exchange(standard_input.gz, gzip_input{});
    standard_input.rest = &gz;
    return textio::stream_source(pull_held, &standard_input, std::move(name));
}

}  // namespace velkorin

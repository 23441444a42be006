// Spawners and their children: a child per input converts it and sends its
// outcome to the spawner through a pipe; the spawner adds how the child ended
// and passes the record to the parent in one write.
#include "velkorin/spawner.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include "velkorin/batch_lines.hpp"
#include "velkorin/whole_file.hpp"

namespace velkorin {

namespace {

// A record: index, status, flags (with the labels' origin from bit 8), message,
// where and notice lengths, then the texts. At most PIPE_BUF bytes, so that
// spawners writing at once never interleave.
constexpr std::size_t head_bytes = 6 * sizeof(std::uint32_t);
constexpr std::size_t record_most = PIPE_BUF;
constexpr std::uint32_t flag_skipped = 1;
constexpr int origin_shift = 8;

std::string encode(std::size_t index, const outcome& o) {
    // Texts cut to fit (a message names one path: this only cuts the longest ones).
    const std::size_t room = record_most - head_bytes;
    const std::size_t m = std::min(o.message.size(), room);
    const std::size_t w = std::min(o.where.size(), room - m);
    const std::size_t n = std::min(o.notice.size(), room - m - w);
    const std::uint32_t flags = (o.skipped ? flag_skipped : 0) | static_cast<std::uint32_t>(o.labels) << origin_shift;
    const std::uint32_t head[6] = {static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(o.status), flags,
                                   static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(w),
                                   static_cast<std::uint32_t>(n)};
    std::string b(head_bytes, '\0');
    std::memcpy(b.data(), head, head_bytes);
    b.append(o.message, 0, m);
    b.append(o.where, 0, w);
    b.append(o.notice, 0, n);
    return b;
}

// The record at the front of bytes: its length, or 0 when not all there yet.
std::size_t decode(std::string_view bytes, std::size_t& index, outcome& o) {
    std::uint32_t head[6];
    if (bytes.size() < head_bytes) return 0;
    std::memcpy(head, bytes.data(), head_bytes);
    const std::size_t total = head_bytes + std::size_t{head[3]} + head[4] + head[5];
    if (bytes.size() < total) return 0;
    index = head[0];
    o.status = static_cast<int>(head[1]);
    o.skipped = (head[2] & flag_skipped) != 0;
    o.labels = static_cast<label_origin>((head[2] >> origin_shift) & 0xFF);
    o.message.assign(bytes.substr(head_bytes, head[3]));
    o.where.assign(bytes.substr(head_bytes + head[3], head[4]));
    o.notice.assign(bytes.substr(head_bytes + head[3] + head[4], head[5]));
    return total;
}

void write_record(int fd, const std::string& b) { write_text(fd, b); }

// Converts one input in a child; its outcome, or how it died.
outcome convert_in_child(const spawn_work& w, std::size_t i) {
    int fds[2];
    pid_t pid = -1;
    for (int attempt = 0; attempt < 50 && pid < 0; ++attempt) {
        if (::pipe2(fds, O_CLOEXEC) != 0) return no_process_outcome(errno);
        pid = ::fork();
        if (pid < 0) {
            const int e = errno;
            ::close(fds[0]);
            ::close(fds[1]);
            if (e != EAGAIN) return no_process_outcome(e);
            ::usleep(20000);  // the process limit: wait for others to end
        }
    }
    if (pid < 0) return no_process_outcome(EAGAIN);
    if (pid == 0) {
        write_record(fds[1], encode(i, w.convert(w.inputs[i], w.c)));
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string got;
    read_descriptor(fds[0], got);  // a failed read leaves the report short: lost, below
    ::close(fds[0]);
    int ws = 0;
    while (::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    outcome o;
    std::size_t index = 0;
    if (WIFSIGNALED(ws)) {
        o.status = 128 + WTERMSIG(ws);
        o.message = killed_text(WTERMSIG(ws));
    } else if (decode(got, index, o) == 0) {
        o = outcome{};
        o.status = 1;
        o.message = lost_text();
    }
    return o;
}

}  // namespace

void run_spawner(const spawn_work& w) {
    for (;;) {
        if (*w.interrupted || w.counter->stop.load()) break;
        const std::size_t i = w.counter->next.fetch_add(1);
        if (i >= w.inputs.size()) break;
        outcome o;
        if (w.c.no_clobber && output_exists(w.inputs[i])) {
            o.skipped = true;
        } else {
            o = convert_in_child(w, i);
        }
        write_record(w.report_fd, encode(i, o));
    }
    ::_exit(0);
}

bool next_outcome(outcome_reader& r, std::size_t& index, outcome& o) {
    for (;;) {
        if (const std::size_t n = decode(r.pending, index, o)) {
            r.pending.erase(0, n);
            return true;
        }
        char buf[16384];
        const ssize_t k = ::read(r.fd, buf, sizeof buf);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        r.pending.append(buf, static_cast<std::size_t>(k));
    }
}

}  // namespace velkorin

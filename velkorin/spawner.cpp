// Spawners and their children: a child per input converts it and sends its
// outcome to the spawner through a pipe; the spawner adds how the child ended
// and passes the record to the parent in one write.
#include "velkorin/spawner.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>

#include "velkorin/batch_lines.hpp"
#include "velkorin/whole_file.hpp"

namespace velkorin {

namespace {

// A record: index, status, flags (with the labels' origin from bit 8), the
// length of each text, then the texts. At most PIPE_BUF bytes, so that spawners
// writing at once never interleave.
constexpr std::size_t texts_in_record = 5;
constexpr std::size_t head_bytes = (3 + texts_in_record) * sizeof(std::uint32_t);
constexpr std::size_t record_most = PIPE_BUF;
constexpr std::uint32_t flag_skipped = 1;
constexpr int origin_shift = 8;

// The texts in the order they are sent and, when the record is full, kept: the
// short ones first.
template <class O>
auto record_texts(O& o) {
    return std::array{&o.labels_named, &o.message, &o.system, &o.where, &o.notice};
}
static_assert(std::tuple_size_v<decltype(record_texts(std::declval<outcome&>()))> == texts_in_record);

std::string encode(std::size_t index, const outcome& o) {
    // Texts cut to fit (a message names one path: this only cuts the longest ones).
    std::size_t room = record_most - head_bytes;
    std::uint32_t head[3 + texts_in_record] = {static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(o.status),
                                               (o.skipped ? flag_skipped : 0) |
                                                   static_cast<std::uint32_t>(o.labels) << origin_shift};
    std::string b(head_bytes, '\0');
    std::size_t k = 3;
    for (const std::string* t : record_texts(o)) {
        const std::size_t n = std::min(t->size(), room);
        head[k++] = static_cast<std::uint32_t>(n);
        b.append(*t, 0, n);
        room -= n;
    }
    std::memcpy(b.data(), head, head_bytes);
    return b;
}

// The record at the front of bytes: its length, or 0 when not all there yet.
std::size_t decode(std::string_view bytes, std::size_t& index, outcome& o) {
    std::uint32_t head[3 + texts_in_record];
    if (bytes.size() < head_bytes) return 0;
    std::memcpy(head, bytes.data(), head_bytes);
    std::size_t total = head_bytes;
    for (std::size_t k = 3; k < 3 + texts_in_record; ++k) total += head[k];
    if (bytes.size() < total) return 0;
    index = head[0];
    o.status = static_cast<int>(head[1]);
    o.skipped = (head[2] & flag_skipped) != 0;
    std::size_t at = head_bytes, k = 3;
    for (std::string* t : record_texts(o)) {
        t->assign(bytes.substr(at, head[k]));
        at += head[k++];
    }
    o.labels = static_cast<label_origin>((head[2] >> origin_shift) & 0xFF);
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

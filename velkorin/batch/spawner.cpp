// Spawners and their children: a child per input converts it and sends its
// outcome to the spawner through a pipe; the spawner passes the record to the
// parent in one write (how the child ended when none came whole), and reaps a
// child that has sent its outcome while the next one converts.
#include "velkorin/batch/spawner.hpp"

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

#include "textio/new_files.hpp"
#include "velkorin/batch/batch_lines.hpp"
#include "velkorin/batch/batch_signals.hpp"
#include "velkorin/conversion/settle.hpp"
#include "velkorin/conversion/stop_signals.hpp"
#include "velkorin/input/descriptor_io.hpp"

namespace velkorin {

namespace {

// A record: index, status, flags (the labels' origin from bit 8, what a STRU input dropped from bit 16), the
// length of each text, then the texts. At most PIPE_BUF bytes, so that spawners
// writing at once never interleave.
constexpr std::size_t texts_in_record = 5;
constexpr std::size_t head_bytes = (3 + texts_in_record) * sizeof(std::uint32_t);
constexpr std::size_t record_most = PIPE_BUF;
constexpr std::uint32_t flag_skipped = 1;
constexpr int origin_shift = 8;
constexpr int dropped_shift = 16;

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
                                                   static_cast<std::uint32_t>(o.labels) << origin_shift |
                                                   static_cast<std::uint32_t>(o.dropped) << dropped_shift};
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
    o.dropped = static_cast<std::uint8_t>((head[2] >> dropped_shift) & 0xFF);
    return total;
}

void write_record(int fd, const std::string& b) { write_text(fd, b); }

enum class ending { told, stopped, gave_back };

// The child that has sent its whole outcome and may still be ending: reaped
// once the next child has started, so that its end overlaps that conversion.
pid_t ending_child = 0;

void reap_ending_child() {
    if (ending_child <= 0) return;
    int ws = 0;
    while (::waitpid(ending_child, &ws, 0) < 0 && errno == EINTR) {
    }
    ending_child = 0;
}

// Starts the child converting input i, whose outcome comes through fd_in; its
// pid, or -1 with `o` the input's outcome (or `e` saying it was not converted).
pid_t start_child(const spawn_work& w, std::size_t i, pid_t self, int& fd_in, outcome& o, ending& e) {
    work_queue& q = *w.queue;
    for (int attempt = 0;;) {
        if (q.stop.load()) {
            e = ending::stopped;
            return -1;
        }
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            o = no_process_outcome(errno);
            return -1;
        }
        int error = 0;
        {
            const stop_signals_held held;  // a stop that comes now reaches the child once it is known
            const pid_t pid = ::fork();
            if (pid == 0) {
                child_signals(self);
                catch_stop_signals(false);  // SIGINT keeps its meaning: the conversion finishes
                ::close(w.report_fd);
                ::close(fds[0]);
                write_record(fds[1], encode(i, convert_input(w.inputs[i], w.c.stru, w.c.check, false, false)));
                // The outcome is whole: the spawner goes on while this process
                // removes the old STRU and ends.
                ::close(fds[1]);
                textio::remove_new_outputs();
                ::_exit(0);
            }
            if (pid > 0) {
                child_started(q, w.slot, pid);
                ::close(fds[1]);
                fd_in = fds[0];
                return pid;
            }
            error = errno;
        }
        ::close(fds[0]);
        ::close(fds[1]);
        if (error != EAGAIN) {
            o = no_process_outcome(error);
            return -1;
        }
        // The process limit: this worker's own ending child frees a place first.
        if (ending_child > 0) {
            reap_ending_child();
            continue;
        }
        // The process limit: a conversion of this run that ends frees a place.
        if (wait_for_a_conversion(q)) continue;
        if (q.stop.load()) {
            e = ending::stopped;
            return -1;
        }
        if (give_back(q, w.slot, i)) {
            e = ending::gave_back;
            return -1;
        }
        // The last worker: other processes of the user may still end.
        if (++attempt == 50) {
            o = no_process_outcome(EAGAIN);
            return -1;
        }
        ::usleep(20000);
    }
}

// Converts one input in a child: its outcome, or how the child died. Not told
// when the run stopped it, or when the input went back to the queue.
ending convert_in_child(const spawn_work& w, std::size_t i, pid_t self, outcome& o) {
    ending e = ending::told;
    int fd = -1;
    const pid_t pid = start_child(w, i, self, fd, o, e);
    if (pid < 0) return e;
    reap_ending_child();
    std::string got;
    read_descriptor(fd, got);  // a failed read leaves the report short: lost, below
    ::close(fd);
    std::size_t index = 0;
    // A whole outcome is the conversion's end: the child only ends after it.
    if (decode(got, index, o) != 0) {
        child_ended(*w.queue, w.slot);
        ending_child = pid;
        return ending::told;
    }
    // Known as running until it has ended, reaped after: a stop never signals
    // another process that took its number.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    child_ended(*w.queue, w.slot);
    int ws = 0;
    while (::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    if (w.queue->halt.load()) return ending::stopped;
    o = outcome{};
    if (WIFSIGNALED(ws)) {
        o.status = 128 + WTERMSIG(ws);
        o.message = killed_text(WTERMSIG(ws));
    } else {
        o.status = 1;
        o.message = lost_text();
    }
    return ending::told;
}

}  // namespace

void run_spawner(const spawn_work& w) {
    worker_signals(*w.queue, w.slot, w.parent);
    // Set here rather than in each child, whose first write to the page would copy it.
    textio::keep_replaced_files();
    work_queue& q = *w.queue;
    const pid_t self = ::getpid();
    while (!q.stop.load()) {
        const std::size_t i = take_input(q, w.slot);
        if (i == no_input) {
            if (leave_queue(q, w.slot)) break;
            continue;
        }
        outcome o;
        if (w.c.no_clobber && output_exists(w.inputs[i])) {
            o.skipped = true;
        } else {
            const ending e = convert_in_child(w, i, self, o);
            if (e == ending::gave_back) {
                reap_ending_child();
                ::_exit(0);
            }
            if (e == ending::stopped) break;
        }
        write_record(w.report_fd, encode(i, o));
        q.slot[w.slot].current.store(no_input);
    }
    reap_ending_child();
    uncount_worker(q, w.slot);
    ::_exit(0);
}

bool next_outcome(outcome_reader& r, std::size_t& index, outcome& o) {
    const std::size_t n = decode(r.pending, index, o);
    if (n == 0) return false;
    r.pending.erase(0, n);
    return true;
}

bool read_outcomes(outcome_reader& r) {
    for (;;) {
        char buf[16384];
        const ssize_t k = ::read(r.fd, buf, sizeof buf);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return true;  // EAGAIN: nothing more now
        if (k == 0) return false;
        r.pending.append(buf, static_cast<std::size_t>(k));
        if (static_cast<std::size_t>(k) < sizeof buf) return true;
    }
}

}  // namespace velkorin

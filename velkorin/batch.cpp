// The batch parent: forks one child per input, reads each child's outcome through
// a pipe, and reports in completion order. It reads no input itself and starts
// no thread, so no state of one conversion reaches the next.
#include "velkorin/batch.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>

#include "velkorin/batch_lines.hpp"

namespace velkorin {

namespace {

volatile std::sig_atomic_t interrupted = 0;

// Inherited by the children too, where it only sets their copy of the flag: a
// Ctrl-C that reaches the whole process group lets running conversions finish.
extern "C" void on_interrupt(int) { interrupted = 1; }

void catch_interrupt() {
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    sa.sa_flags = SA_RESTART;  // the children's reads and writes go on; the parent's poll still wakes
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
}

struct child {
    pid_t pid = -1;
    int fd = -1;
    std::size_t index = 0;
    std::string received;
};

// The child's outcome as bytes: status, message length, where length, texts.
std::string encode(const outcome& o) {
    std::string b(12, '\0');
    const std::uint32_t words[3] = {static_cast<std::uint32_t>(o.status), static_cast<std::uint32_t>(o.message.size()),
                                    static_cast<std::uint32_t>(o.where.size())};
    std::memcpy(b.data(), words, sizeof words);
    b += o.message;
    b += o.where;
    return b;
}

bool decode(const std::string& b, outcome& o) {
    std::uint32_t words[3];
    if (b.size() < sizeof words) return false;
    std::memcpy(words, b.data(), sizeof words);
    if (b.size() != sizeof words + std::size_t{words[1]} + words[2]) return false;
    o.status = static_cast<int>(words[0]);
    o.message = b.substr(sizeof words, words[1]);
    o.where = b.substr(sizeof words + words[1]);
    return true;
}

[[noreturn]] void run_child(const input& in, const command_line& c, convert_fn convert, int fd) {
    const outcome o = convert(in, c);
    const std::string b = encode(o);
    std::size_t done = 0;
    while (done < b.size()) {
        const ssize_t k = ::write(fd, b.data() + done, b.size() - done);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        done += static_cast<std::size_t>(k);
    }
    ::_exit(o.status & 0xFF);
}

// Starts the child for one input; false when the system refused a process or a pipe.
bool start(child& ch, const input& in, const command_line& c, convert_fn convert) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) run_child(in, c, convert, fds[1]);
    ::close(fds[1]);
    ch.pid = pid;
    ch.fd = fds[0];
    ch.received.clear();
    return true;
}

// The outcome of a child whose pipe has ended: what it sent, or how it died.
outcome finish(child& ch) {
    ::close(ch.fd);
    int ws = 0;
    while (::waitpid(ch.pid, &ws, 0) < 0 && errno == EINTR) {
    }
    outcome o;
    if (WIFSIGNALED(ws)) {
        o.status = 128 + WTERMSIG(ws);
        o.message = killed_text(WTERMSIG(ws));
    } else if (!decode(ch.received, o)) {
        o.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 1;
        if (o.status == 0) o.status = 1;
        o.message = lost_text();
    }
    return o;
}

// Reads what is ready on the running children's pipes; returns when one has ended.
void wait_some(std::vector<child>& running, batch_lines& lines) {
    std::vector<pollfd> fds(running.size());
    for (std::size_t i = 0; i < running.size(); ++i) fds[i] = {running[i].fd, POLLIN, 0};
    if (::poll(fds.data(), fds.size(), -1) < 0) return;  // EINTR: the caller looks at the flag
    for (std::size_t i = running.size(); i-- > 0;) {
        if (fds[i].revents == 0) continue;
        char buf[4096];
        const ssize_t k = ::read(running[i].fd, buf, sizeof buf);
        if (k > 0) {
            running[i].received.append(buf, static_cast<std::size_t>(k));
            continue;
        }
        if (k < 0 && errno == EINTR) continue;
        const outcome o = finish(running[i]);
        lines.completed(running[i].index, o);
        running[i] = std::move(running.back());
        running.pop_back();
    }
}

}  // namespace

bool output_exists(const input& in) {
    struct stat st;
    return in.output != "-" && ::lstat(in.output.c_str(), &st) == 0;
}

unsigned available_cpus() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int n = CPU_COUNT(&set);
    return n > 0 ? static_cast<unsigned>(n) : 1;
}

int run_batch(const std::vector<input>& inputs, const command_line& c, convert_fn convert, report_file& report) {
    catch_interrupt();
    batch_lines lines(inputs, c, report);
    const std::size_t jobs = c.jobs != 0 ? c.jobs : available_cpus();
    std::vector<child> running;
    std::size_t next = 0;
    while (next < inputs.size() || !running.empty()) {
        while (!interrupted && next < inputs.size() && running.size() < jobs) {
            const std::size_t i = next++;
            if (c.no_clobber && output_exists(inputs[i])) {
                lines.skipped(i);
                continue;
            }
            child ch;
            ch.index = i;
            if (!start(ch, inputs[i], c, convert)) {
                // No process for it now: it starts once a running one has ended; with
                // none running, it fails (never converted here: the parent stays clean).
                if (running.empty()) {
                    lines.completed(i, no_process_outcome(errno));
                } else {
                    --next;
                    break;
                }
                continue;
            }
            running.push_back(std::move(ch));
        }
        if (interrupted && running.empty()) break;
        if (!running.empty()) wait_some(running, lines);
    }
    return lines.finish(inputs.size() - next, interrupted != 0);
}

}  // namespace velkorin

// The handler of the stop signals: only async-signal-safe calls.
#include "velkorin/conversion/stop_signals.hpp"

#include <csignal>

#include "textio/new_files.hpp"

namespace velkorin {

namespace {

// Entered with the signal held, so that the same signal sent again meanwhile
// (a worker passing on its parent's SIGTERM, then the child's own death signal)
// waits until the new files are removed; with the default action back, letting
// it through then, or raising it, ends the process.
extern "C" void on_stop(int signal) {
    textio::remove_new_outputs();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(signal, &dfl, nullptr);
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, signal);
    ::sigprocmask(SIG_UNBLOCK, &held, nullptr);
    ::raise(signal);
}

void catch_one(int signal) {
    if (signal_ignored(signal)) return;  // an ignored signal stays ignored
    struct sigaction sa {};
    sa.sa_handler = on_stop;
    // The other stop signals wait, so that the process dies by the first one.
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        if (s != signal) sigaddset(&sa.sa_mask, s);
    ::sigaction(signal, &sa, nullptr);
}

}  // namespace

bool signal_ignored(int signal) {
    struct sigaction old {};
    return ::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

void catch_stop_signals(bool sigint_too) {
    catch_one(SIGTERM);
    catch_one(SIGHUP);
    if (sigint_too) catch_one(SIGINT);
}

}  // namespace velkorin

// The stop signals of a process that converts: its new files removed, then the
// process ended by the signal itself.
#pragma once

namespace velkorin {

// SIGTERM and SIGHUP (and SIGINT with sigint_too: a run of one conversion; a
// batch child keeps SIGINT's meaning and finishes) remove every new file of this
// process and end it by the same signal, so that it is seen to die by it. A
// signal that is ignored stays ignored.
void catch_stop_signals(bool sigint_too);

// The signal's action is to ignore it (nohup, a background job of a script).
bool signal_ignored(int signal);

}  // namespace velkorin

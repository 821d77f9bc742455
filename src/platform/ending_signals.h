#pragma once
// The signals whose default action ends the program, as the two ways out that handle
// them know them: the batch commands' cleanup of a write in progress
// (emergency_cleanup.cpp) and the terminal session (terminal/terminal_signals.cpp).

#include <signal.h>

namespace tivelka {

// Requests to end from outside the program. Both handle each of them. SIGXFSZ is
// among them, although the program ignores it from its start
// (ignoreFileSizeLimitSignal), for a process that does not.
inline constexpr int kEndRequestSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGALRM, SIGUSR1,
    SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGPWR
    SIGPWR,
#endif
};

// The terminal session handles these too, so that the terminal is given back: the
// program's own crashes and the remaining signals that end it by default. It also
// handles SIGFPE (a division fault, or a request to end when sent by another process)
// and the real-time signals, apart from these lists. The batch commands leave them
// all to their default action.
inline constexpr int kSessionEndingSignals[] = {
    SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGSEGV, SIGIO, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

}  // namespace tivelka

#pragma once
// A server's way of being told to stop: SIGINT (Ctrl-C), SIGTERM (the service
// manager's stop) and SIGHUP (the terminal gone) are held back in every thread and
// taken by one waiting call, so that no handler runs in the middle of a request.

namespace tivelka {

// Holds the stop signals back in the calling thread and in every thread it starts
// afterwards: call it before the server's threads are made.
void holdStopSignals();

// Waits until one of the stop signals comes, and answers it.
int waitForStopSignal();

}  // namespace tivelka

/*
 * Blocks SIGINT, SIGTERM and SIGHUP so that they stay pending until sigwait takes one.
 */
#include "platform/terminal/stop_signals.h"

#include <pthread.h>
#include <signal.h>

#include <initializer_list>

namespace tivelka {
namespace {

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
  return set;
}

}  // namespace

void holdStopSignals() {
  sigset_t set = stopSignals();
  // Only threads started afterwards inherit this mask, so it must be set before them.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int waitForStopSignal() {
  sigset_t set = stopSignals();
  int signal = 0;
  while (sigwait(&set, &signal) != 0) {
  }
  return signal;
}

}  // namespace tivelka

#include "platform/emergency_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace tivelka {
namespace {

constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPWR};

static_assert(std::atomic<bool>::is_always_lock_free);

// A signal handler can reach nothing else, so this is the one record of its kind:
// the path is written only while `armed` is false.
struct CleanupRecord {
  std::atomic<bool> armed{false};
  std::atomic<bool> handlersInstalled{false};
  char path[PATH_MAX];
};
CleanupRecord cleanup;

void onEndingSignal(int signal) {
  runEmergencyCleanup();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace

bool setEmergencyCleanupPath(std::string_view path) {
  cleanup.armed = false;
  if (path.size() >= sizeof cleanup.path) return false;
  std::memcpy(cleanup.path, path.data(), path.size());
  cleanup.path[path.size()] = '\0';
  cleanup.armed = true;
  return true;
}

void clearEmergencyCleanupPath() { cleanup.armed = false; }

void runEmergencyCleanup() {
  if (cleanup.armed.exchange(false)) ::unlink(cleanup.path);
}

void installEmergencyCleanupHandlers() {
  if (cleanup.handlersInstalled.exchange(true)) return;
  for (int signal : kEndingSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    for (int other : kEndingSignals) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace tivelka

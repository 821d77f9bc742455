#include "platform/emergency_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/escaped_text.h"
#include "platform/ending_signals.h"

namespace tivelka {
namespace {

static_assert(std::atomic<bool>::is_always_lock_free);

// A signal handler can reach nothing else, so this is the one record of its kind:
// the path is written only while `armed` is false.
struct CleanupRecord {
  std::atomic<bool> armed{false};
  std::atomic<bool> handlersInstalled{false};
  char path[PATH_MAX];
};
CleanupRecord cleanup;

// Room for the note's words and a path of PATH_MAX bytes, each shown at its longest.
constexpr std::size_t kNoteCapacity = kEscapedGrowth * PATH_MAX + 256;
constexpr int kNoteStallMs = 250;
static_assert(std::atomic<EmergencySave>::is_always_lock_free);
static_assert(std::atomic<const void*>::is_always_lock_free);

// The registered save, for the same reason beside the cleanup record: `save` is null
// while `context` changes.
struct SaveRecord {
  std::atomic<EmergencySave> save{nullptr};
  EmergencySavePending pending = nullptr;  // set with `save`, read outside handlers only
  std::atomic<const void*> context{nullptr};
  std::atomic<bool> ran{false};
  std::atomic<bool> notePrinted{false};
  std::size_t noteLength = 0;
  char note[kNoteCapacity];
};
SaveRecord lastSave;
// Read outside signal handlers only.
const bool* unkeptWork = nullptr;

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

void setEmergencySave(EmergencySave save, EmergencySavePending pending, const void* context) {
  lastSave.save = nullptr;
  lastSave.context = context;
  lastSave.pending = pending;
  lastSave.save = save;
}

void clearEmergencySave() { lastSave.save = nullptr; }

void setUnkeptWork(const bool* unsaved) { unkeptWork = unsaved; }

bool workUnsaved() {
  if (unkeptWork != nullptr && *unkeptWork) return true;
  if (lastSave.ran || lastSave.save.load() == nullptr) return false;
  return lastSave.pending == nullptr || lastSave.pending(lastSave.context.load());
}

void runEmergencySave() {
  if (lastSave.ran.exchange(true)) return;
  const EmergencySave save = lastSave.save.load();
  if (save == nullptr) return;
  const std::size_t length = save(lastSave.context.load(), lastSave.note, sizeof lastSave.note);
  lastSave.noteLength = length < sizeof lastSave.note ? length : sizeof lastSave.note;
}

// Standard error may be a terminal that takes nothing (a stalled connection): the
// note is written without blocking and given up after a short wait for room. The
// descriptor's flags are shared with whoever started the program, so they are put
// back.
void printEmergencyNote() {
  if (!lastSave.ran || lastSave.notePrinted.exchange(true)) return;
  const int flags = ::fcntl(STDERR_FILENO, F_GETFL);
  if (flags != -1) ::fcntl(STDERR_FILENO, F_SETFL, flags | O_NONBLOCK);
  const char* text = lastSave.note;
  std::size_t left = lastSave.noteLength;
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, left);
    if (written > 0) {
      text += written;
      left -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    pollfd room{STDERR_FILENO, POLLOUT, 0};
    if (!(written < 0 && errno == EAGAIN) || ::poll(&room, 1, kNoteStallMs) <= 0) break;
  }
  if (flags != -1) ::fcntl(STDERR_FILENO, F_SETFL, flags);
}

void installEmergencyCleanupHandlers() {
  if (cleanup.handlersInstalled.exchange(true)) return;
  for (int signal : kEndRequestSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    for (int other : kEndRequestSignals) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
  }
}

void ignoreFileSizeLimitSignal() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace tivelka

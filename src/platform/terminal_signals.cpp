#include "platform/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iterator>

#include "platform/emergency_cleanup.h"

namespace tivelka {
namespace {

constexpr int kHandledSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGFPE,  SIGSEGV,
                                   SIGBUS,  SIGILL,  SIGABRT, SIGTSTP, SIGCONT, SIGWINCH};
constexpr int kHandledCount = static_cast<int>(std::size(kHandledSignals));
// Room for a whole screen as coloured text: a glyph and a colour change per cell.
constexpr std::size_t kScreenTextCapacity = 48 * 1024;
// The handlers run on a stack of their own, so that running out of stack still
// gives the terminal back.
constexpr std::size_t kHandlerStackSize = 64 * 1024;

static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<unsigned>::is_always_lock_free);
static_assert(std::atomic<const ScreenCells*>::is_always_lock_free);

// The one record the handlers work from. A signal handler can reach nothing else,
// so this is the only state of the platform layer outside its owners' records; it is
// filled before the handlers are installed and emptied after they are removed.
struct SignalRecord {
  TerminalRestoreRecipe recipe;
  std::atomic<bool> installed{false};
  std::atomic<bool> taken{false};  // raw mode and our modes are in force
  std::atomic<const ScreenCells*> screen{nullptr};
  std::atomic<unsigned> events{0};
  int wakeRead = -1;
  int wakeWrite = -1;
  bool exitHookRegistered = false;
  struct sigaction previous[kHandledCount];
  stack_t previousStack{};
  char text[kScreenTextCapacity];
  alignas(16) char handlerStack[kHandlerStackSize];
};
SignalRecord record;

}  // namespace

void writeFully(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written > 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EAGAIN) {
      pollfd waitOut{fd, POLLOUT, 0};
      if (::poll(&waitOut, 1, 1000) <= 0) return;
    } else if (!(written < 0 && errno == EINTR)) {
      return;  // the terminal is gone
    }
  }
}

namespace {

void enterModes() {
  ::tcsetattr(record.recipe.inputFd, TCSANOW, &record.recipe.raw);
  writeFully(record.recipe.outputFd, record.recipe.enterModes);
  record.taken = true;
}

// Leaves the modes, then writes `screen` (rows [0, rowCount)) and `message` while
// output is still untranslated, then restores the original settings.
void leaveModes(const ScreenCells* screen = nullptr, int rowCount = 0,
                std::string_view message = {}) {
  if (!record.taken.exchange(false)) return;
  writeFully(record.recipe.outputFd, record.recipe.leaveModes);
  if (screen) {
    ByteSink sink(record.text, sizeof record.text);
    formatScreenText(*screen, rowCount, record.recipe.kind, sink);
    writeFully(record.recipe.outputFd, sink.view());
  }
  writeFully(record.recipe.outputFd, message);
  ::tcsetattr(record.recipe.inputFd, TCSAFLUSH, &record.recipe.original);
}

// Leaves the modes and leaves the last screen readable, then the message.
void giveBackInEmergency(std::string_view message = {}) {
  const ScreenCells* screen = record.screen.load();
  leaveModes(screen, screen ? screenTextRowCount(*screen) : 0, message);
}

void wake() {
  char byte = 1;
  [[maybe_unused]] ssize_t ignored = ::write(record.wakeWrite, &byte, 1);
}

void setDefaultAction(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

void unblock(int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void endBySignal(int signal) {
  setDefaultAction(signal);
  unblock(signal);
  ::raise(signal);
  ::_exit(128 + signal);
}

void onEndingSignal(int signal) {
  runEmergencyCleanup();
  giveBackInEmergency();
  endBySignal(signal);
}

void onDivideFault(int) {
  giveBackInEmergency("DIVIDE OVERFLOW\r\n");
  ::_exit(kDivideOverflowExitStatus);
}

void installHandler(int signal, void (*handler)(int));

void onStop(int) {
  int savedErrno = errno;
  leaveModes();
  setDefaultAction(SIGTSTP);
  unblock(SIGTSTP);
  ::raise(SIGTSTP);
  // Stopped until continued; SIGCONT, held off until this handler returns, then
  // enters the modes again.
  installHandler(SIGTSTP, onStop);
  errno = savedErrno;
}

void onContinue(int) {
  int savedErrno = errno;
  if (::tcgetpgrp(record.recipe.inputFd) == ::getpgrp()) {
    enterModes();
    record.events.fetch_or(kTerminalResumed);
    wake();
  }
  errno = savedErrno;
}

void onResize(int) {
  int savedErrno = errno;
  record.events.fetch_or(kTerminalResized);
  wake();
  errno = savedErrno;
}

void installHandler(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int other : kHandledSignals) sigaddset(&action.sa_mask, other);
  ::sigaction(signal, &action, nullptr);
}

void (*handlerFor(int signal))(int) {
  switch (signal) {
    case SIGFPE: return onDivideFault;
    case SIGTSTP: return onStop;
    case SIGCONT: return onContinue;
    case SIGWINCH: return onResize;
    default: return onEndingSignal;  // requests to end, and crashes
  }
}

// For an exit() from anywhere while the terminal is taken.
void giveBackAtExit() {
  const ScreenCells* screen = record.screen.load();
  if (record.installed) giveBackTerminal(screen, screen ? screenTextRowCount(*screen) : 0);
}

class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kHandledSignals) sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace

bool takeTerminal(const TerminalRestoreRecipe& recipe) {
  SignalsHeld held;
  if (record.installed) return false;
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  record.wakeRead = pipeEnds[0];
  record.wakeWrite = pipeEnds[1];
  record.recipe = recipe;
  record.events = 0;
  record.screen = nullptr;
  stack_t handlerStack{};
  handlerStack.ss_sp = record.handlerStack;
  handlerStack.ss_size = sizeof record.handlerStack;
  ::sigaltstack(&handlerStack, &record.previousStack);
  for (int i = 0; i < kHandledCount; ++i) ::sigaction(kHandledSignals[i], nullptr, &record.previous[i]);
  for (int signal : kHandledSignals) installHandler(signal, handlerFor(signal));
  record.installed = true;
  if (!record.exitHookRegistered) record.exitHookRegistered = std::atexit(giveBackAtExit) == 0;
  enterModes();
  return true;
}

void giveBackTerminal(const ScreenCells* screen, int rowCount) {
  SignalsHeld held;
  if (!record.installed) return;
  leaveModes(screen, rowCount);
  for (int i = 0; i < kHandledCount; ++i) ::sigaction(kHandledSignals[i], &record.previous[i], nullptr);
  ::sigaltstack(&record.previousStack, nullptr);
  ::close(record.wakeRead);
  ::close(record.wakeWrite);
  record.wakeRead = record.wakeWrite = -1;
  record.screen = nullptr;
  record.installed = false;
}

bool terminalTaken() { return record.taken; }

bool retakeTerminalIfForeground() {
  SignalsHeld held;
  if (!record.installed || record.taken) return false;
  if (::tcgetpgrp(record.recipe.inputFd) != ::getpgrp()) return false;
  enterModes();
  return true;
}

void setEmergencyScreen(const ScreenCells* screen) { record.screen = screen; }

unsigned takeTerminalEvents() {
  if (record.events.load(std::memory_order_relaxed) == 0) return 0;
  return record.events.exchange(0);
}

int terminalWakeFd() { return record.wakeRead; }

void drainWakePipe() {
  char bytes[64];
  while (::read(record.wakeRead, bytes, sizeof bytes) > 0) {
  }
}

}  // namespace tivelka

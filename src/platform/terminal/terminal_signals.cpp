#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/emergency_cleanup.h"
#include "platform/ending_signals.h"

namespace tivelka {
namespace {

// What the program does on each signal it handles.
enum class SignalRole { leftAlone, ending, divideFault, stop, resume, resize };

// Every signal whose default action ends the program ends it through the same
// path, which gives the terminal back first.
bool isEndingSignal(int signal) {
  for (int ending : kEndRequestSignals)
    if (signal == ending) return true;
  for (int ending : kSessionEndingSignals)
    if (signal == ending) return true;
  // Real-time signals end the program by default too.
  return signal >= SIGRTMIN && signal <= SIGRTMAX;
}

SignalRole roleOf(int signal) {
  switch (signal) {
    case SIGFPE: return SignalRole::divideFault;
    case SIGTSTP: return SignalRole::stop;
    case SIGCONT: return SignalRole::resume;
    case SIGWINCH: return SignalRole::resize;
    default: break;
  }
  return isEndingSignal(signal) ? SignalRole::ending : SignalRole::leftAlone;
}

// Faults of the program itself: handled even where the parent ignored them.
bool isFault(int signal) {
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
}

// The signals the handlers hold off while they run.
sigset_t handledSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal = 1; signal < NSIG; ++signal)
    if (roleOf(signal) != SignalRole::leftAlone) sigaddset(&set, signal);
  return set;
}

// Room for a whole screen as coloured text: a glyph and a colour change per cell.
constexpr std::size_t kScreenTextCapacity = 48 * 1024;
// The handlers run on a stack of their own, so that running out of stack still
// gives the terminal back.
constexpr std::size_t kHandlerStackSize = 64 * 1024;
// Writing to the terminal in the handlers and on the way out does not wait for ever
// on a terminal that takes no output (a stalled connection): it gives up when the
// terminal has taken nothing for a while, and a handler also when it has not taken
// everything within a limit. The way out in order waits longer, for a slow line.
struct OutputPatience {
  int64_t stallMs;
  int64_t totalMs;
};
constexpr OutputPatience kInHandler{250, 2000};
constexpr OutputPatience kInOrder{2000, int64_t{1} << 40};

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
  sigset_t handled;
  bool replaced[NSIG];  // whether our handler replaced the signal's action
  struct sigaction previous[NSIG];
  stack_t previousStack{};
  char text[kScreenTextCapacity];
  alignas(16) char handlerStack[kHandlerStackSize];
};
SignalRecord record;

int64_t monotonicMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Writes to the terminal without blocking and within the give-back limits; once the
// terminal has been given up on, further writes are dropped. The descriptor's flags
// are shared with whoever started the program, so they are put back afterwards.
// Safe in a signal handler.
class BoundedOutput {
 public:
  BoundedOutput(int fd, OutputPatience patience)
      : fd_(fd),
        flags_(::fcntl(fd, F_GETFL)),
        stallMs_(patience.stallMs),
        deadline_(monotonicMilliseconds() + patience.totalMs) {
    if (flags_ != -1) ::fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK);
  }
  ~BoundedOutput() {
    if (flags_ != -1) ::fcntl(fd_, F_SETFL, flags_);
  }
  BoundedOutput(const BoundedOutput&) = delete;
  BoundedOutput& operator=(const BoundedOutput&) = delete;

  void write(std::string_view bytes) {
    while (!bytes.empty() && !gaveUp_) {
      ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(written));
      } else if (written < 0 && errno == EAGAIN) {
        waitForRoom();
      } else if (!(written < 0 && errno == EINTR)) {
        gaveUp_ = true;  // the terminal is gone
      }
    }
  }
  // What is still queued for a stalled terminal is thrown away, so that `bytes` (a
  // short sequence) reaches it should it come back.
  void replaceQueuedOutput(std::string_view bytes) {
    if (!gaveUp_) return;
    ::tcflush(fd_, TCOFLUSH);
    [[maybe_unused]] ssize_t ignored = ::write(fd_, bytes.data(), bytes.size());
  }

 private:
  void waitForRoom() {
    int64_t left = deadline_ - monotonicMilliseconds();
    if (left <= 0) {
      gaveUp_ = true;
      return;
    }
    pollfd room{fd_, POLLOUT, 0};
    int ready = ::poll(&room, 1, static_cast<int>(left < stallMs_ ? left : stallMs_));
    if (ready == 0 || (ready < 0 && errno != EINTR)) gaveUp_ = true;
  }

  int fd_;
  int flags_;
  int64_t stallMs_;
  int64_t deadline_;
  bool gaveUp_ = false;
};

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

void enterModes(OutputPatience patience) {
  ::tcsetattr(record.recipe.inputFd, TCSANOW, &record.recipe.raw);
  BoundedOutput(record.recipe.outputFd, patience).write(record.recipe.enterModes);
  record.taken = true;
}

// Leaves the modes, then writes `screen` (rows [0, rowCount)) and `message` while
// output is still untranslated, then restores the original settings. Keys typed and
// not yet read are dropped rather than left for the next program.
void leaveModes(OutputPatience patience, const ScreenCells* screen = nullptr, int rowCount = 0,
                std::string_view message = {}) {
  if (!record.taken.exchange(false)) return;
  {
    BoundedOutput output(record.recipe.outputFd, patience);
    output.write(record.recipe.leaveModes);
    if (screen) {
      ByteSink sink(record.text, sizeof record.text);
      formatScreenText(*screen, rowCount, record.recipe.kind, sink);
      output.write(sink.view());
    }
    output.write(message);
    output.replaceQueuedOutput(record.recipe.leaveModes);
  }
  ::tcsetattr(record.recipe.inputFd, TCSANOW, &record.recipe.original);
  ::tcflush(record.recipe.inputFd, TCIFLUSH);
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

// The one way an emergency ends the program: a write cut short leaves no temporary
// file, what must not be lost is saved, the terminal is given back with the last
// screen and `message` in it and the save's note after it, then the program ends by
// `signal`'s default action, or with `exitStatus` when `signal` is 0.
[[noreturn]] void endInEmergency(int signal, std::string_view message, int exitStatus) {
  runEmergencyCleanup();
  runEmergencySave();
  const ScreenCells* screen = record.screen.load();
  leaveModes(kInHandler, screen, screen ? screenTextRowCount(*screen) : 0, message);
  printEmergencyNote();
  if (signal != 0) {
    setDefaultAction(signal);
    unblock(signal);
    ::raise(signal);
    exitStatus = 128 + signal;  // the default action ignored it after all
  }
  ::_exit(exitStatus);
}

void onEndingSignal(int signal) { endInEmergency(signal, {}, 0); }

// A host division fault says so; a SIGFPE sent by a process (kill, sigqueue, tgkill:
// a code of SI_USER or below) is a request to end like any other, and stays ignored
// where the program was started ignoring it.
void onDivideFault(int signal, siginfo_t* info, void*) {
  if (info->si_code <= SI_USER) {
    if (record.previous[signal].sa_handler == SIG_IGN) return;
    endInEmergency(signal, {}, 0);
  }
  endInEmergency(0, "DIVIDE OVERFLOW\r\n", kDivideOverflowExitStatus);
}

void installHandler(int signal, void (*handler)(int));

void onStop(int) {
  int savedErrno = errno;
  leaveModes(kInHandler);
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
    enterModes(kInHandler);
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
  action.sa_mask = record.handled;
  ::sigaction(signal, &action, nullptr);
}

// For a handler that needs to know where the signal came from.
void installInformedHandler(int signal, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
  action.sa_mask = record.handled;
  ::sigaction(signal, &action, nullptr);
}

void (*handlerFor(SignalRole role))(int) {
  switch (role) {
    case SignalRole::stop: return onStop;
    case SignalRole::resume: return onContinue;
    case SignalRole::resize: return onResize;
    default: return onEndingSignal;  // requests to end, and crashes
  }
}

// Installs our handler for each handled signal, except that a request to end which
// the program was started ignoring (as under nohup) stays ignored.
void installHandlers() {
  for (int signal = 1; signal < NSIG; ++signal) {
    record.replaced[signal] = false;
    SignalRole role = roleOf(signal);
    if (role == SignalRole::leftAlone) continue;
    if (::sigaction(signal, nullptr, &record.previous[signal]) != 0) continue;
    if (record.previous[signal].sa_handler == SIG_IGN && !isFault(signal)) continue;
    if (role == SignalRole::divideFault)
      installInformedHandler(signal, onDivideFault);
    else
      installHandler(signal, handlerFor(role));
    record.replaced[signal] = true;
  }
}

void restoreHandlers() {
  for (int signal = 1; signal < NSIG; ++signal)
    if (record.replaced[signal]) ::sigaction(signal, &record.previous[signal], nullptr);
}

// For an exit() from anywhere while the terminal is taken.
void giveBackAtExit() {
  const ScreenCells* screen = record.screen.load();
  if (record.installed) giveBackTerminal(screen, screen ? screenTextRowCount(*screen) : 0);
}

class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set = handledSignalSet();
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
  record.handled = handledSignalSet();
  installHandlers();
  record.installed = true;
  if (!record.exitHookRegistered) record.exitHookRegistered = std::atexit(giveBackAtExit) == 0;
  enterModes(kInOrder);
  return true;
}

void giveBackTerminal(const ScreenCells* screen, int rowCount) {
  SignalsHeld held;
  if (!record.installed) return;
  leaveModes(kInOrder, screen, rowCount);
  restoreHandlers();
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
  enterModes(kInOrder);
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

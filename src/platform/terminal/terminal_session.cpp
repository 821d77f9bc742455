#include "platform/terminal/terminal_session.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

#include "platform/emergency_cleanup.h"
#include "platform/terminal/terminal_locale.h"
#include "platform/terminal/terminal_modes.h"

namespace tivelka {
namespace {

// How long the terminal may take to answer the mode queries. Every terminal answers
// the device attributes request at once; this is for one that answers nothing.
constexpr std::chrono::milliseconds kAnswerDeadline{1000};

// The Linux console's shift state (TIOCLINUX subcode 6): KG_SHIFT, KG_ALTGR,
// KG_CTRL, KG_ALT, then the left and right Shift and Ctrl keys.
constexpr char kShiftStateRequest = 6;
constexpr unsigned kLinuxShiftBits = 0x01 | 0x10 | 0x20;
constexpr unsigned kLinuxCtrlBits = 0x04 | 0x40 | 0x80;
constexpr unsigned kLinuxAltBits = 0x08;

termios rawModeOf(termios settings) {
  settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  settings.c_oflag &= ~OPOST;
  settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag &= ~(CSIZE | PARENB);
  settings.c_cflag |= CS8;
  // Reads never wait; waiting is done with poll.
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  return settings;
}

// Holds off the signals that would end or stop the program while the terminal is
// raw but the handlers that give it back are not yet in: they come when it ends.
// Faults stay deliverable, and so do the background job's SIGTTIN and SIGTTOU.
class AsynchronousSignalsHeld {
 public:
  AsynchronousSignalsHeld() {
    sigset_t set;
    sigfillset(&set);
    for (int signal : {SIGTTIN, SIGTTOU, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT})
      sigdelset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~AsynchronousSignalsHeld() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  AsynchronousSignalsHeld(const AsynchronousSignalsHeld&) = delete;
  AsynchronousSignalsHeld& operator=(const AsynchronousSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// Sends the mode queries and reads the answers until the device attributes reply,
// the deadline or a hang-up. The terminal must be raw.
ModeReplies askForModes(int inputFd, int outputFd) {
  ModeReplies replies;
  writeFully(outputFd, modeQueries());
  auto deadline = std::chrono::steady_clock::now() + kAnswerDeadline;
  while (!replies.complete()) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd input{inputFd, POLLIN, 0};
    int ready = ::poll(&input, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(input.revents & POLLIN)) break;
    char bytes[256];
    ssize_t count = ::read(inputFd, bytes, sizeof bytes);
    if (count > 0)
      replies.feed(std::string_view(bytes, static_cast<std::size_t>(count)));
    else if (count == 0 || (errno != EINTR && errno != EAGAIN))
      break;
  }
  return replies;
}

bool isUnsignedNumber(std::string_view text) {
  return !text.empty() && text.size() <= 4 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TerminalEnvironment currentTerminalEnvironment() {
  return {std::getenv("TERM"), std::getenv("COLORTERM"), std::getenv("TIVELKA_COLOURS"),
          std::getenv("TIVELKA_ESC_DELAY_MS")};
}

TerminalSettingsRead terminalSettingsFrom(const TerminalEnvironment& environment) {
  TerminalSettingsRead read;
  TerminalSettings& settings = read.settings;
  std::string_view name = environment.term ? environment.term : "";
  if (name == "linux" || name.starts_with("linux-")) settings.kind = TerminalKind::linuxConsole;

  std::string_view delay = environment.escDelayMs ? environment.escDelayMs : "";
  int milliseconds = isUnsignedNumber(delay) ? std::atoi(std::string(delay).c_str()) : -1;
  if (milliseconds >= 0 && milliseconds <= 1000)
    settings.escDelayMicros = static_cast<uint64_t>(milliseconds) * 1000;
  else if (!delay.empty())
    read.error = "TIVELKA_ESC_DELAY_MS должно быть целым числом от 0 до 1000";

  std::string_view announced = environment.colorTerm ? environment.colorTerm : "";
  if (announced == "truecolor" || announced == "24bit") settings.colors = ColorDepth::direct;
  std::string_view colors = environment.colors ? environment.colors : "";
  if (colors == "16")
    settings.colors = ColorDepth::sixteen;
  else if (colors == "truecolor")
    settings.colors = ColorDepth::direct;
  else if (!colors.empty() && read.error.empty())
    read.error = "TIVELKA_COLOURS должно быть 16 или truecolor";
  return read;
}

TerminalSession::~TerminalSession() {
  if (open_)
    giveBackTerminal(emergencyScreen_, emergencyScreen_ ? screenTextRowCount(*emergencyScreen_) : 0);
}

std::optional<std::string> TerminalSession::open(const TerminalSettings& settings) {
  if (open_) return "терминал уже занят";
  if (!::isatty(kInputFd) || !::isatty(kOutputFd))
    return "стандартный ввод и стандартный вывод должны быть терминалом";
  TerminalRestoreRecipe recipe;
  if (::tcgetattr(kInputFd, &recipe.original) != 0)
    return "не удаётся прочитать настройки терминала (код ошибки " + std::to_string(errno) + ")";
  recipe.raw = rawModeOf(recipe.original);
  recipe.inputFd = kInputFd;
  recipe.outputFd = kOutputFd;
  settings_ = settings;
  recipe.kind = settings_.kind;
  AsynchronousSignalsHeld held;
  if (settings_.kind == TerminalKind::xterm) {
    // The answers must not echo or wait for a line end.
    ::tcsetattr(kInputFd, TCSANOW, &recipe.raw);
    ModeReplies replies = askForModes(kInputFd, kOutputFd);
    typedAhead_ = replies.takeOtherInput();
    enterModes_ = xtermEnterModes();
    leaveModes_ = xtermLeaveModes(replies.answers());
  } else {
    enterModes_ = linuxConsoleEnterModes();
    leaveModes_ = linuxConsoleLeaveModes();
  }
  recipe.enterModes = enterModes_;
  recipe.leaveModes = leaveModes_;
  if (!takeTerminal(recipe)) {
    ::tcsetattr(kInputFd, TCSANOW, &recipe.original);
    typedAhead_.clear();
    return "терминал уже занят";
  }
  open_ = true;
  shiftStateReadable_ = settings_.kind == TerminalKind::linuxConsole;
  return std::nullopt;
}

std::string TerminalSession::takeTypedAhead() {
  std::string typed;
  typed.swap(typedAhead_);
  return typed;
}

void TerminalSession::close(const ScreenCells& last, std::optional<int> cursorRow) {
  if (!open_) return;
  int rows = cursorRow ? std::clamp(*cursorRow, 0, kScreenRows) : screenTextRowCount(last);
  giveBackTerminal(&last, rows);
  open_ = false;
  emergencyScreen_ = nullptr;
}

void TerminalSession::setEmergencyScreen(const ScreenCells* screen) {
  emergencyScreen_ = screen;
  tivelka::setEmergencyScreen(screen);
}

TerminalSize TerminalSession::size() const {
  winsize size{};
  if (::ioctl(kOutputFd, TIOCGWINSZ, &size) != 0 && ::ioctl(kInputFd, TIOCGWINSZ, &size) != 0)
    return {};
  return {size.ws_col, size.ws_row};
}

uint8_t TerminalSession::heldModifiers() {
  if (!shiftStateReadable_) return 0;
  char state = kShiftStateRequest;
  if (::ioctl(kInputFd, TIOCLINUX, &state) != 0) {
    shiftStateReadable_ = false;  // not a virtual console after all
    return 0;
  }
  unsigned bits = static_cast<unsigned char>(state);
  uint8_t held = 0;
  if (bits & kLinuxShiftBits) held |= modifier::kShift;
  if (bits & kLinuxCtrlBits) held |= modifier::kCtrl;
  if (bits & kLinuxAltBits) held |= modifier::kAlt;
  return held;
}

void TerminalSession::endOnHangUp(const ScreenCells* last) { endBySignal(SIGHUP, last); }

void TerminalSession::endAsTerminated(const ScreenCells* last) { endBySignal(SIGTERM, last); }

void TerminalSession::endAtUsersRequest() {
  if (open_) giveBackTerminal(nullptr, 0);
  open_ = false;
  emergencyScreen_ = nullptr;
  printHintUnlessLocaleIsUtf8();
  std::exit(0);
}

// The save runs here and not only in the signal's handler, which never runs when the
// program was started with the signal ignored; it runs once, so the handler then
// only gives the terminal back and prints the save's note.
void TerminalSession::endBySignal(int signal, const ScreenCells* last) {
  runEmergencySave();
  ::raise(signal);  // the handler gives the terminal back and ends the program
  // unless the signal is ignored
  if (open_) giveBackTerminal(last, last ? screenTextRowCount(*last) : 0);
  open_ = false;
  printEmergencyNote();
  ::_exit(128 + signal);
}

void TerminalSession::write(std::string_view bytes) const { writeFully(kOutputFd, bytes); }

}  // namespace tivelka

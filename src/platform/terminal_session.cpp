/*
 * Ties one session object to the process-wide record that the signal handlers use. Opening saves
 * the current terminal settings, derives raw ones from them, picks the escape strings by terminal
 * kind and passes it all to `takeTerminal`; closing or destruction goes through
 * `giveBackTerminal`. `open_` decides whether there is anything to give back, so a close followed
 * by destruction restores only once.
 */
#include "platform/terminal_session.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace tivelka {
namespace {

// The alternate screen, no auto-wrap, bracketed paste, Alt sending ESC.
constexpr std::string_view kEnterModes = "\x1b[?1049h\x1b[?7l\x1b[?2004h\x1b[?1036h";
// Default colours and the user's cursor, then the modes reversed.
constexpr std::string_view kLeaveXterm =
    "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1036l\x1b[?2004l\x1b[?7h\x1b[?1049l";
// The Linux console has no alternate screen: the screen is cleared for the text.
constexpr std::string_view kLeaveLinuxConsole =
    "\x1b[0m\x1b[?0c\x1b[?25h\x1b[?2004l\x1b[?7h\x1b[H\x1b[2J";

// The Linux console's shift state (TIOCLINUX subcode 6): KG_SHIFT, KG_ALTGR,
// KG_CTRL, KG_ALT, then the left and right Shift and Ctrl keys.
constexpr char kShiftStateRequest = 6;
constexpr unsigned kLinuxShiftBits = 0x01 | 0x10 | 0x20;
constexpr unsigned kLinuxCtrlBits = 0x04 | 0x40 | 0x80;
constexpr unsigned kLinuxAltBits = 0x08;

// Works on a copy, so the caller's original settings stay intact for the restore. With ISIG off,
// Ctrl+C arrives as a byte instead of a signal; with OPOST off, a line feed no longer returns the
// carriage.
termios rawModeOf(termios settings) {
  settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  settings.c_oflag &= ~OPOST;
  settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // CSIZE is a field of several bits, so it is cleared before CS8 is set.
  settings.c_cflag &= ~(CSIZE | PARENB);
  settings.c_cflag |= CS8;
  // Reads never wait; waiting is done with poll.
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  return settings;
}

}  // namespace

// Null counts as unset. A delay takes effect only as one to four digits with a value up to 1000:
// "25" gives 25000 microseconds, while "1001" and "-5" leave the default. The length limit also
// keeps `atoi` from overflowing.
TerminalSettings terminalSettingsFrom(const char* term, const char* escDelayMs) {
  TerminalSettings settings;
  std::string_view name = term ? term : "";
  if (name == "linux" || name.starts_with("linux-")) settings.kind = TerminalKind::linuxConsole;
  std::string_view delay = escDelayMs ? escDelayMs : "";
  if (!delay.empty() && delay.size() <= 4 &&
      std::all_of(delay.begin(), delay.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    int milliseconds = std::atoi(std::string(delay).c_str());
    if (milliseconds <= 1000) settings.escDelayMicros = static_cast<uint64_t>(milliseconds) * 1000;
  }
  return settings;
}

TerminalSession::~TerminalSession() {
  if (open_)
    giveBackTerminal(emergencyScreen_, emergencyScreen_ ? screenTextRowCount(*emergencyScreen_) : 0);
}

// Returns no value on success, otherwise the reason.
std::optional<std::string> TerminalSession::open() {
  if (open_) return "the terminal is already taken";
  if (!::isatty(kInputFd) || !::isatty(kOutputFd))
    return "standard input and standard output must be a terminal";
  TerminalRestoreRecipe recipe;
  if (::tcgetattr(kInputFd, &recipe.original) != 0)
    return std::string("cannot read the terminal settings: ") + std::strerror(errno);
  recipe.raw = rawModeOf(recipe.original);
  recipe.inputFd = kInputFd;
  recipe.outputFd = kOutputFd;
  settings_ = terminalSettingsFrom(std::getenv("TERM"), std::getenv("TIVELKA_ESC_DELAY_MS"));
  recipe.kind = settings_.kind;
  recipe.enterModes = kEnterModes;
  recipe.leaveModes = settings_.kind == TerminalKind::linuxConsole ? kLeaveLinuxConsole : kLeaveXterm;
  if (!takeTerminal(recipe)) return "the terminal is already taken";
  open_ = true;
  // Only a first assumption from TERM; `heldModifiers` withdraws it when the request fails.
  shiftStateReadable_ = settings_.kind == TerminalKind::linuxConsole;
  return std::nullopt;
}

void TerminalSession::close(const ScreenCells& last, std::optional<int> cursorRow) {
  if (!open_) return;
  // The cursor's own row is not printed: a cursor on row 5 prints rows 0 to 4.
  int rows = cursorRow ? std::clamp(*cursorRow, 0, kScreenRows) : screenTextRowCount(last);
  giveBackTerminal(&last, rows);
  open_ = false;
  emergencyScreen_ = nullptr;
}

void TerminalSession::setEmergencyScreen(const ScreenCells* screen) {
  emergencyScreen_ = screen;
  // Qualified, since the bare name would call this method again. `takeTerminal` clears the
  // record's pointer, so handlers see only a screen set after opening.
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
  // The kernel reads the subcode from this byte and overwrites it with the answer.
  char state = kShiftStateRequest;
  if (::ioctl(kInputFd, TIOCLINUX, &state) != 0) {
    shiftStateReadable_ = false;  // not a virtual console after all
    return 0;
  }
  // For example, 0x18 reports Shift and Alt.
  unsigned bits = static_cast<unsigned char>(state);
  uint8_t held = 0;
  if (bits & kLinuxShiftBits) held |= modifier::kShift;
  if (bits & kLinuxCtrlBits) held |= modifier::kCtrl;
  if (bits & kLinuxAltBits) held |= modifier::kAlt;
  return held;
}

void TerminalSession::endOnHangUp(const ScreenCells& last) {
  ::raise(SIGHUP);  // the handler gives the terminal back and ends the program
  // Reached only if the raise returned, as it does while SIGHUP is ignored.
  close(last);
  ::_exit(128 + SIGHUP);
}

void TerminalSession::write(std::string_view bytes) const { writeFully(kOutputFd, bytes); }

}  // namespace tivelka

#pragma once
// The program's hold on its terminal: raw mode, the terminal modes the screen needs,
// the signal handling that gives the terminal back on every way out, and the facts
// the back end asks about (size, kind, the Linux console's Shift state).
//
//   TerminalSettingsRead read = terminalSettingsFrom(currentTerminalEnvironment());
//   if (!read.error.empty()) { report read.error; exit 1 }
//   TerminalSession session;
//   if (std::optional<std::string> error = session.open(read.settings)) { report *error; exit 1 }
//   TerminalBackend backend(session);  // the console's back end
//   ... run ...
//   session.close(lastScreen, cursorRow);  // or std::nullopt: after the last row
//
// Between open and close: Ctrl-C, Ctrl-\ and Ctrl-Z are ordinary keys; SIGINT,
// SIGTERM, SIGHUP, SIGQUIT and every other signal that ends a program restore the
// terminal, leave the last shown screen in it and end the program by the signal,
// even while the terminal takes no output; a host division fault (SIGFPE not sent
// by a process) does the same and then prints "DIVIDE OVERFLOW" (exit status
// kDivideOverflowExitStatus); SIGTSTP
// suspends cleanly and the screen is redrawn on SIGCONT; exit() and a crash restore
// the terminal too.

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sequences/key_decoder.h"
#include "base/screen_cells.h"
#include "platform/sequences/terminal_renderer.h"
#include "platform/terminal/terminal_signals.h"

namespace tivelka {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

// Settings read from the environment when the session opens.
struct TerminalSettings {
  TerminalKind kind = TerminalKind::xterm;
  uint64_t escDelayMicros = kDefaultEscDelayMicros;
  ColorDepth colors = ColorDepth::sixteen;
};

// The environment variables the settings come from; null for an unset one.
struct TerminalEnvironment {
  const char* term = nullptr;        // TERM
  const char* colorTerm = nullptr;   // COLORTERM
  const char* colors = nullptr;     // TIVELKA_COLOURS
  const char* escDelayMs = nullptr;  // TIVELKA_ESC_DELAY_MS
};
TerminalEnvironment currentTerminalEnvironment();

struct TerminalSettingsRead {
  TerminalSettings settings;
  std::string error;  // a one-line message when a value is not understood
};

// TERM=linux (or linux-...) is the Linux console. TIVELKA_ESC_DELAY_MS (0 to 1000)
// sets how long a lone ESC waits for the rest of a sequence. Colours are direct
// where COLORTERM is truecolor or 24bit; TIVELKA_COLOURS=16|truecolor overrides.
// An empty value counts as unset.
TerminalSettingsRead terminalSettingsFrom(const TerminalEnvironment& environment);

class TerminalSession {
 public:
  TerminalSession() = default;
  // Gives the terminal back if still open, leaving the last screen the back end
  // showed in it.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Takes over the terminal on standard input and output: asks an xterm-like
  // terminal for the modes it is about to change (waiting at most a second for the
  // answer), then enters the screen's modes. On failure returns the reason (standard
  // input or output is not a terminal, or the terminal is already taken) and changes
  // nothing.
  std::optional<std::string> open(const TerminalSettings& settings = {});
  bool isOpen() const { return open_; }

  // Gives the terminal back: leaves the modes, restores its settings and prints the
  // rows of `last` into the normal screen as coloured text. With `cursorRow` the
  // rows above it are printed and the cursor is left at the start of that row of
  // them (the farewell screen); without, every row up to the last non-blank one is
  // printed and the cursor is left on the line after.
  void close(const ScreenCells& last, std::optional<int> cursorRow = std::nullopt);

  const TerminalSettings& settings() const { return settings_; }
  // What was typed while the session waited for the terminal's answers; once.
  std::string takeTypedAhead();
  TerminalKind kind() const { return settings_.kind; }

  int inputFd() const { return kInputFd; }
  // Readable when a resize or a resumption wants the screen redrawn.
  int wakeFd() const { return terminalWakeFd(); }
  void drainWake() const { drainWakePipe(); }
  // kTerminalResized | kTerminalResumed since the last call.
  unsigned takeEvents() const { return takeTerminalEvents(); }

  // False while the program is suspended or in the background.
  bool holdsTerminal() const { return terminalTaken(); }
  // Takes the terminal again when the program is back in the foreground unannounced;
  // true when it did (the screen then needs drawing again).
  bool retakeIfForeground() const { return retakeTerminalIfForeground(); }

  // The terminal's size; zero when it cannot be told.
  TerminalSize size() const;
  // Modifier keys held now (modifier:: bits) where the terminal can tell: the Linux
  // console's Shift state; otherwise 0.
  uint8_t heldModifiers();
  // The terminal has gone (its input ended): gives it back as far as it can and ends
  // the program as a hang-up does.
  [[noreturn]] void endOnHangUp(const ScreenCells* last);
  // Ends the program as SIGTERM does: what must not be lost is saved (even where the
  // signal is ignored), the terminal is given back with `last` (the emergency screen,
  // unless the signal is ignored; null for none) in it, then the program ends by that
  // signal.
  [[noreturn]] void endAsTerminated(const ScreenCells* last);
  // The user leaves where no screen is shown: the terminal is given back with nothing
  // printed into it (with the locale hint where it applies), and the program ends
  // with status 0.
  [[noreturn]] void endAtUsersRequest();
  // Writes all the bytes (one write(2) unless the terminal takes less).
  void write(std::string_view bytes) const;

  // The screen an emergency exit leaves in the terminal; null for none.
  void setEmergencyScreen(const ScreenCells* screen);

 private:
  [[noreturn]] void endBySignal(int signal, const ScreenCells* last);

  static constexpr int kInputFd = 0;
  static constexpr int kOutputFd = 1;

  bool open_ = false;
  bool shiftStateReadable_ = true;
  const ScreenCells* emergencyScreen_ = nullptr;
  TerminalSettings settings_;
  std::string enterModes_;
  std::string leaveModes_;
  std::string typedAhead_;
};

}  // namespace tivelka

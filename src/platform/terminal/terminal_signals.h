#pragma once
// Signal handling for the terminal session. A signal may end the program at any
// moment, so everything needed to give the terminal back is prepared in one record
// beforehand and the handlers only call write(2), tcsetattr and their kin.
//
//   Every signal whose default action ends the program (SIGINT, SIGTERM, SIGHUP,
//     SIGQUIT, SIGUSR1, SIGPIPE, SIGALRM, the real-time signals and the rest, and the
//     crashes SIGSEGV, SIGBUS, SIGILL, SIGABRT): restore the terminal, print the last
//     screen, then end by the signal's default action. A request to end that the
//     program was started ignoring (nohup) stays ignored.
//   SIGFPE of a host division fault: restore, print the last screen, then
//     "DIVIDE OVERFLOW" on a new line; the exit status is kDivideOverflowExitStatus.
//     A SIGFPE sent by another process (kill) ends the program as the others do.
//   SIGXFSZ is one of the ending signals, but the program ignores it from its start
//     (ignoreFileSizeLimitSignal), so that it stays ignored.
//   SIGTSTP: leave the terminal's modes and stop; SIGCONT: enter them again and ask
//     for a redraw. SIGWINCH: ask for a redraw.
// The handlers write without blocking and give up on a terminal that takes nothing
// for a short while, so a stalled connection cannot keep the program from ending.
// Redraw requests are flags read by `takeTerminalEvents`, and a byte on a pipe that
// wakes a waiting poll.

#include <termios.h>

#include <cstdint>
#include <string_view>

#include "base/screen_cells.h"
#include "platform/sequences/terminal_renderer.h"

namespace tivelka {

inline constexpr int kDivideOverflowExitStatus = 1;

inline constexpr unsigned kTerminalResized = 1;
inline constexpr unsigned kTerminalResumed = 2;

// What giving the terminal back takes. The strings must outlive the session.
struct TerminalRestoreRecipe {
  int inputFd = 0;
  int outputFd = 1;
  termios original{};
  termios raw{};
  std::string_view enterModes;
  std::string_view leaveModes;
  TerminalKind kind = TerminalKind::xterm;
};

// Installs the handlers, puts the terminal in raw mode and enters the modes. False
// (with nothing changed) when a terminal is already taken or the wake pipe cannot be
// made.
bool takeTerminal(const TerminalRestoreRecipe& recipe);

// Gives the terminal back if it is still taken: leaves the modes, restores the
// original settings and prints rows [0, rowCount) of `screen` (if any) into the
// normal screen, giving up on a terminal that stalls. Then removes the handlers.
// Signals are held off meanwhile.
void giveBackTerminal(const ScreenCells* screen, int rowCount);

// Whether raw mode and the modes are in force (not while suspended).
bool terminalTaken();
// After a suspension the program may be brought back to the foreground without
// being told (continued in the background, then made the foreground job): takes the
// terminal again if the program is in the foreground. True when it did.
bool retakeTerminalIfForeground();

// The screen an emergency exit prints; null for none. The caller keeps it alive
// until it is replaced or the terminal restored.
void setEmergencyScreen(const ScreenCells* screen);

// Writes all the bytes to `fd`, waiting for it if it is full; gives up when the
// terminal is gone.
void writeFully(int fd, std::string_view bytes);

// Resize and resumption flags since the last call.
unsigned takeTerminalEvents();

// Readable after a resize or resumption; drain it with `drainWakePipe`.
int terminalWakeFd();
void drainWakePipe();

}  // namespace tivelka

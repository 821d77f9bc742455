/*
 * Runs small screen programs as children on a pseudo-terminal and checks what they write and how
 * they end. Each child opens a session and presents cells through a backend; the test waits for
 * known text, then types keys, sends signals or resizes the terminal. Waiting first matters, since
 * a signal or key sent earlier could arrive before the session is set up. What follows the
 * sequence that leaves the alternate screen shows what the user is left with, and the exit status
 * tells a normal end (0), a failed open (90) and a signal (128 plus its number) apart.
 */
#include "platform/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "platform/terminal/terminal_backend.h"
#include "platform/terminal/terminal_modes.h"
#include "support/pty_child.h"

namespace tivelka {
namespace {

using test::Clock;
using test::kAttributesOnly;
using test::kPatience;
using test::PtyChild;

// Settings are read from plain strings, so no real environment is touched. A bad value is not
// fatal: the setting falls back and the error names the variable. The delay is given in
// milliseconds and kept in microseconds, so "50" becomes 50'000; 1000 is the largest accepted
// value in the table and 1001 is refused.
TEST(TerminalSettings, ReadFromTheEnvironment) {
  constexpr uint64_t kDefault = kDefaultEscDelayMicros;
  constexpr ColorDepth k16 = ColorDepth::sixteen;
  constexpr ColorDepth kDirect = ColorDepth::direct;
  constexpr TerminalKind kXterm = TerminalKind::xterm;
  constexpr TerminalKind kLinux = TerminalKind::linuxConsole;
  struct Case {
    TerminalEnvironment environment;  // TERM, COLORTERM, TIVELKA_COLOURS, TIVELKA_ESC_DELAY_MS
    TerminalKind kind;
    uint64_t escDelayMicros;
    ColorDepth colors;
    // With null here the error must be empty, so a setting that falls back silently and one that
    // complains needlessly both fail.
    const char* errorNames;  // the variable the error names, or null
  } cases[] = {
      {{"linux", nullptr, nullptr, nullptr}, kLinux, kDefault, k16, nullptr},
      {{"linux-16color", "", "", ""}, kLinux, kDefault, k16, nullptr},
      {{"xterm-256color", nullptr, nullptr, "50"}, kXterm, 50'000, k16, nullptr},
      {{"tmux-256color", "truecolor", nullptr, "0"}, kXterm, 0, kDirect, nullptr},
      {{"linuxish", "24bit", nullptr, "1000"}, kXterm, 1'000'000, kDirect, nullptr},
      {{"xterm", "truecolor", "16", nullptr}, kXterm, kDefault, k16, nullptr},
      {{"xterm", "yes", "truecolor", nullptr}, kXterm, kDefault, kDirect, nullptr},
      {{"xterm", "TrueColor", nullptr, nullptr}, kXterm, kDefault, k16, nullptr},
      {{nullptr, nullptr, nullptr, "1001"}, kXterm, kDefault, k16, "TIVELKA_ESC_DELAY_MS"},
      {{"vt100", nullptr, nullptr, "-5"}, kXterm, kDefault, k16, "TIVELKA_ESC_DELAY_MS"},
      {{"vt100", nullptr, nullptr, "25ms"}, kXterm, kDefault, k16, "TIVELKA_ESC_DELAY_MS"},
      {{"vt100", nullptr, nullptr, "99999999999999999999"}, kXterm, kDefault, k16,
       "TIVELKA_ESC_DELAY_MS"},
      {{"vt100", nullptr, "256", nullptr}, kXterm, kDefault, k16, "TIVELKA_COLOURS"},
      {{"vt100", "truecolor", "24bit", nullptr}, kXterm, kDefault, kDirect, "TIVELKA_COLOURS"},
      {{"vt100", nullptr, "16 ", nullptr}, kXterm, kDefault, k16, "TIVELKA_COLOURS"},
  };
  for (const Case& c : cases) {
    const TerminalEnvironment& e = c.environment;
    // Absent variables show as "-", which keeps them apart from empty ones in a failure message
    // and avoids building a string from null.
    std::string what = std::string(e.term ? e.term : "-") + " " + (e.colorTerm ? e.colorTerm : "-") +
                       " " + (e.colors ? e.colors : "-") + " " + (e.escDelayMs ? e.escDelayMs : "-");
    TerminalSettingsRead read = terminalSettingsFrom(e);
    EXPECT_EQ(read.settings.kind, c.kind) << what;
    EXPECT_EQ(read.settings.escDelayMicros, c.escDelayMicros) << what;
    // A refused colour setting falls back to what COLORTERM says: "24bit" with COLORTERM=truecolor
    // still gives direct colour, while "256" without COLORTERM gives sixteen.
    EXPECT_EQ(read.settings.colors, c.colors) << what;
    if (c.errorNames) {
      EXPECT_TRUE(read.error.starts_with(c.errorNames)) << what << ": " << read.error;
      // The error must stay on one line.
      EXPECT_EQ(read.error.find('\n'), std::string::npos) << what;
    } else {
      EXPECT_EQ(read.error, "") << what;
    }
  }
}

// Alternate screen on, auto-wrap off, bracketed paste on, Alt sending ESC on. The tests look for
// this exact run of bytes, so a change in the order of the modes must be made here too.
constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?7l\x1b[?2004h\x1b[?1036h";
// Back to the main screen. Tests cut the output here, because the same text was already drawn on
// the alternate screen and would be found there.
constexpr std::string_view kLeave = "\x1b[?1049l";

// Shows a screen with MARK on its third row, then shows each key it reads as Kccss
// on the fourth, until it reads q; then gives the terminal back. A terminal asked to
// take the screen's size is given `resizeWait` to do it.
int markedScreenProgramWaiting(std::chrono::milliseconds resizeWait) {
  TerminalSession session;
  // 90 is neither 0 nor 128 plus a signal used here, so a failed open cannot pass for an expected
  // end.
  if (session.open()) return 90;
  TerminalBackend backend(session, resizeWait);
  ScreenCells screen;
  screen.fill(makeCell(' ', 0x07));
  auto write = [&](int column, int row, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
      screen[cellIndex(column + int(i), row)] = makeCell(uint8_t(text[i]), 0x1E);
  };
  write(5, 2, "MARK");
  backend.present(screen, CursorView{});
  // A key takes five columns. The remainder by 75 makes the starts run 0, 5, ... 70 and then 0
  // again, so the text never passes column 74 of the row; the sixteenth key overwrites the first.
  for (int column = 0;; column += 5) {
    Key key = backend.takeKey();
    // Leaves before drawing, so q itself never shows up on the screen.
    if (key.character == 'q') break;
    char text[8];
    std::snprintf(text, sizeof text, "K%02X%02X", key.character, key.scanCode);
    write(column % 75, 3, text);
    backend.present(screen, CursorView{});
  }
  // The cells are handed over once more because the alternate screen vanishes with its contents;
  // they are what is written on the main screen.
  session.close(screen);
  return 0;
}

int markedScreenProgram() { return markedScreenProgramWaiting(kResizeAnswerWait); }

TEST(TerminalSession, CloseLeavesTheLastScreenAndTheSettings) {
  PtyChild child(markedScreenProgram);
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.readUntil("MARK"));
  EXPECT_EQ(child.output().find(kEnter), modeQueries().size());  // right after the queries
  child.type("\x03\x1c\x1a");  // Ctrl-C, Ctrl-\ and Ctrl-Z are keys, not signals
  // Ctrl-Z was typed last, so once its code 1A and scan code 2C are shown the two keys before it
  // have been read as well.
  ASSERT_TRUE(child.readUntil("K1A2C"));
  child.type("q");
  EXPECT_EQ(child.waitForExit(), 0);
  std::size_t leave = child.output().find(kLeave);
  ASSERT_NE(leave, std::string::npos);
  std::string after = child.output().substr(leave);
  EXPECT_NE(after.find("MARK"), std::string::npos);
  EXPECT_NE(after.find("K032E"), std::string::npos);
  EXPECT_NE(after.find("K1C2B"), std::string::npos);
  EXPECT_TRUE(child.settingsRestored());
}

// Each signal must end the program with the last screen left on the main screen and the status a
// shell would report, for example 128 + 15 = 143 for SIGTERM.
TEST(TerminalSession, EndingSignalsGiveTheTerminalBack) {
  const int endingSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGFPE,  SIGUSR1, SIGUSR2,
                               SIGALRM, SIGPIPE, SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
                               SIGTRAP, SIGPWR,  SIGIO,     SIGABRT, SIGRTMIN, SIGRTMAX};
  for (int number : endingSignals) {
    PtyChild child(markedScreenProgram);
    ASSERT_TRUE(child.started());
    // Once MARK is out, the session is open and there is a last screen to leave behind.
    ASSERT_TRUE(child.readUntil("MARK")) << number;
    child.signal(number);
    int status = child.waitForExit();
    std::size_t leave = child.output().find(kLeave);
    ASSERT_NE(leave, std::string::npos) << number;
    std::string after = child.output().substr(leave);
    // SIGFPE too: sent by kill, it is no division fault.
    EXPECT_EQ(status, 128 + number) << number;
    // The text must end right after MARK: the blank rows below it are not written, and nothing is
    // printed after the line end.
    EXPECT_TRUE(after.ends_with("MARK\x1b[0m\r\n")) << number;  // no message
    EXPECT_TRUE(child.settingsRestored()) << number;
  }
}

// A real host division; the sanitizer's own check would end it otherwise.
__attribute__((no_sanitize("undefined"))) int divided(int dividend, int divisor) {
  return dividend / divisor;
}

// As markedScreenProgram, but the key q divides by zero.
int dividingScreenProgram() {
  TerminalSession session;
  if (session.open()) return 90;
  TerminalBackend backend(session);
  ScreenCells screen;
  screen.fill(makeCell(' ', 0x07));
  for (int i = 0; i < 4; ++i) screen[cellIndex(5 + i, 2)] = makeCell(uint8_t("MARK"[i]), 0x1E);
  backend.present(screen, CursorView{});
  // Volatile keeps the compiler from working out the division beforehand. A key other than q
  // divides by 1 and returns 100, which is not the status the test expects.
  volatile int divisor = backend.takeKey().character == 'q' ? 0 : 1;
  return divided(100, divisor);
}

// The counterpart of SIGFPE sent by kill: here the processor raises the fault, so the program ends
// with its own status and prints a message under the last screen.
TEST(TerminalSession, AHostDivisionFaultSaysDivideOverflow) {
  PtyChild child(dividingScreenProgram);
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.readUntil("MARK"));
  child.type("q");
  EXPECT_EQ(child.waitForExit(), kDivideOverflowExitStatus);
  std::size_t leave = child.output().find(kLeave);
  ASSERT_NE(leave, std::string::npos);
  EXPECT_TRUE(child.output().substr(leave).ends_with("MARK\x1b[0m\r\nDIVIDE OVERFLOW\r\n"))
      << child.output().substr(leave);
  EXPECT_TRUE(child.settingsRestored());
}

// In an answer the number after the semicolon is 1 for a set mode and 2 for a reset one. On
// leaving, each mode must return to what was answered: Alt sending ESC was answered as set, so it
// ends with h although the session set it as well. When only the attributes are answered, the same
// mode ends with l, a fixed default.
TEST(TerminalSession, ModesGoBackToWhatTheTerminalAnswered) {
  // Cursor shown, Alt sending ESC and auto-wrap set, bracketed paste reset; an x
  // typed while the answers come in.
  constexpr std::string_view kAnswers =
      "\x1b[?25;1$y\x1b[?1036;1$yx\x1b[?2004;2$y\x1b[?7;1$y\x1b[?62;22c";
  struct Case {
    std::string_view answers;
    int signal;  // 0: the program ends by itself
    std::string_view restored;
  } cases[] = {
      {kAnswers, 0, "\x1b[?25h\x1b[?1036h\x1b[?2004l\x1b[?7h\x1b[?1049l"},
      {kAnswers, SIGTERM, "\x1b[?25h\x1b[?1036h\x1b[?2004l\x1b[?7h\x1b[?1049l"},
      {kAttributesOnly, 0, "\x1b[?25h\x1b[?1036l\x1b[?2004l\x1b[?7h\x1b[?1049l"},
  };
  for (const Case& c : cases) {
    PtyChild child(markedScreenProgram);
    // The test plays the terminal here: it types the answers itself once the queries have been
    // seen.
    child.answerNothing();
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.readUntil(modeQueries()));
    child.type(c.answers);
    ASSERT_TRUE(child.readUntil("MARK")) << c.signal;
    // Compares the text, not the pointers. The x sits between two answers, so the decoder has to
    // take the answers out and still pass the key on.
    if (c.answers == kAnswers) {
      ASSERT_TRUE(child.readUntil("K782D")) << c.signal;  // the x was not lost
    }
    if (c.signal)
      child.signal(c.signal);
    else
      child.type("q");
    EXPECT_EQ(child.waitForExit(), c.signal ? 128 + c.signal : 0);
    std::size_t shown = child.output().find("MARK");
    // Searched from the first MARK, so the sequences sent on entering cannot match. The cursor
    // colour reset must come directly before the modes, and leaving the alternate screen last.
    EXPECT_NE(child.output().find("\x1b]112\x1b\\" + std::string(c.restored), shown), std::string::npos)
        << c.signal << " " << c.answers.size();
    EXPECT_TRUE(child.settingsRestored());
  }
}

// Shows a new screen again and again, as fast as the terminal takes them.
int endlessScreensProgram() {
  TerminalSession session;
  if (session.open()) return 90;
  TerminalBackend backend(session);
  ScreenCells screen;
  for (uint8_t frame = 0;; ++frame) {
    // Letter and colours both change from one frame to the next, so every cell differs and each
    // frame has plenty to write. The counter wraps from 255 to 0, where the letter goes from V to
    // A and still changes.
    screen.fill(makeCell(uint8_t('A' + frame % 26), TextAttr(0x10 + frame % 0x70)));
    backend.present(screen, CursorView{});
  }
}

// The state letter of a process: R running, S sleeping, ...
char processState(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
  FILE* file = std::fopen(path, "r");
  if (!file) return '?';
  char state = '?';
  // The number and the name in parentheses are skipped with %* and do not count, so a successful
  // read returns 1.
  if (std::fscanf(file, "%*d (%*[^)]) %c", &state) != 1) state = '?';
  std::fclose(file);
  return state;
}

// A program stuck in a write must still obey a request to end. Once the test stops reading, the
// terminal's buffer fills and the next write blocks; the signal is sent in that state.
TEST(TerminalSession, RequestsToEndGetThroughAStalledTerminal) {
  for (int number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    PtyChild child(endlessScreensProgram);
    ASSERT_TRUE(child.started());
    // The first frame is all A, so this shows that drawing has begun.
    ASSERT_TRUE(child.readUntil("AAAA")) << number;
    child.stopReading();
    // The program only ever sleeps in a write the terminal does not take.
    const Clock::time_point deadline = Clock::now() + kPatience;
    while (processState(child.pid()) != 'S' && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Asked again because the loop also ends at the deadline; without the sleeping state the test
    // would prove nothing about a blocked write.
    ASSERT_EQ(processState(child.pid()), 'S') << number;
    child.signal(number);
    EXPECT_EQ(child.waitForExit(), 128 + number) << number;
    EXPECT_TRUE(child.settingsRestored()) << number;
  }
}

// Recurses until the stack runs out.
int exhaustStack(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return depth < 0 ? 0 : exhaustStack(depth + 1) + frame[0];
}

// A signal handler cannot run on a stack that is used up, so the terminal is given back here only
// if the handler has a stack of its own.
TEST(TerminalSession, CrashGivesTheTerminalBack) {
  PtyChild child([] {
    TerminalSession session;
    if (session.open()) return 90;
    TerminalBackend backend(session);
    ScreenCells screen;
    screen.fill(makeCell('#', 0x4F));
    backend.present(screen, CursorView{});
    return exhaustStack(0);
  });
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.waitForExit(), 128 + SIGSEGV);
  std::size_t leave = child.output().find(kLeave);
  ASSERT_NE(leave, std::string::npos);
  // A full row of 80 cells after the leave sequence shows that the last screen was copied to the
  // main one even after the crash.
  EXPECT_NE(child.output().find(std::string(80, '#'), leave), std::string::npos);
  EXPECT_TRUE(child.settingsRestored());
}

// Stopping must hand the terminal over as ending does, and continuing must take it again and
// redraw without a key being typed.
TEST(TerminalSession, SuspendLeavesTheModesAndContinueRedraws) {
  PtyChild child(markedScreenProgram);
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.readUntil("MARK"));
  child.signal(SIGTSTP);
  ASSERT_TRUE(child.waitUntilStopped());
  ASSERT_TRUE(child.readUntil(kLeave));  // written before it stopped, maybe still on its way
  std::size_t leave = child.output().find(kLeave);
  EXPECT_TRUE(child.settingsRestored());
  child.signal(SIGCONT);
  // Searched from the leave sequence on, since the one written at the start would match at once.
  // MARK is then searched from this second entry, because the screen left behind at the stop may
  // hold it too.
  ASSERT_TRUE(child.readUntil(kEnter, leave));
  ASSERT_TRUE(child.readUntil("MARK", child.output().find(kEnter, leave)));  // drawn again
  child.type("q");
  EXPECT_EQ(child.waitForExit(), 0);
}

// Asks the terminal for 25 rows by 80 columns; the rows come first.
constexpr std::string_view kScreenSizeRequest = "\x1b[8;25;80t";

std::size_t occurrences(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  // Moves on by one character, so overlapping matches count too: "aa" occurs twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// The terminal starts one row short at 80x24 and grows when asked, so the program must go straight
// to its screen.
TEST(TerminalSession, ATerminalThatTakesTheScreenSizeWhenAskedShowsNoNotice) {
  // The wait is long enough that only a failure would reach its end.
  PtyChild child([] { return markedScreenProgramWaiting(std::chrono::milliseconds(30'000)); }, 80,
                 24);
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.readUntil(kScreenSizeRequest));
  // Comes after the request has been seen, so the new size is an answer to it and not a size the
  // program found at the start.
  child.resize(80, 25);
  ASSERT_TRUE(child.readUntil("MARK"));
  child.type("q");
  EXPECT_EQ(child.waitForExit(), 0);
  EXPECT_EQ(child.output().find("Увеличьте"), std::string::npos);
  EXPECT_EQ(occurrences(child.output(), kScreenSizeRequest), 1u);
}

// The notice gives the current size and follows each change. 80x24 is still one row short, so it
// is shown again, and MARK appears only at 100x30.
TEST(TerminalSession, TooSmallTerminalWaitsWithoutKeys) {
  // This terminal ignores the request to take the screen's size: the notice follows it.
  PtyChild child(markedScreenProgram, 60, 20);
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.readUntil("60x20"));
  EXPECT_EQ(child.output().find("MARK"), std::string::npos);
  // Also fails when no request was sent: find then gives npos, the largest value.
  EXPECT_LT(child.output().find(kScreenSizeRequest), child.output().find("60x20"));
  child.type("x");
  child.resize(80, 24);
  ASSERT_TRUE(child.readUntil("80x24"));
  child.resize(100, 30);
  ASSERT_TRUE(child.readUntil("MARK"));
  // The y shows that keys are read again once the screen fits, and the q ends the program.
  child.type("yq");
  EXPECT_EQ(child.waitForExit(), 0);
  EXPECT_NE(child.output().find("K7915"), std::string::npos);
  EXPECT_EQ(child.output().find("K782D"), std::string::npos);  // typed while too small
  EXPECT_EQ(occurrences(child.output(), kScreenSizeRequest), 1u);  // asked once, at start
}

// While the notice is up these keys end the program with status 0, although it never gets to see a
// q. In a terminal of the right size Ctrl-C is an ordinary key. The z before it is dropped and
// does not get in its way.
TEST(TerminalSession, AltXOrCtrlCLeavesFromATooSmallTerminalWithoutTheUnseenScreen) {
  // 80x24 is where a desktop's terminal opens; nothing is unsaved here.
  for (std::string_view keys : {"\x1bx", "z\x03"}) {
    PtyChild child(markedScreenProgram, 80, 24);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.readUntil("80x24"));
    child.type(keys);
    EXPECT_EQ(child.waitForExit(), 0) << keys;
    EXPECT_NE(child.output().find(kLeave), std::string::npos) << keys;
    // Checked over the whole output: the screen the user never saw must not be left on the main
    // screen either.
    EXPECT_EQ(child.output().find("MARK"), std::string::npos) << keys;
    EXPECT_TRUE(child.settingsRestored()) << keys;
  }
}

TEST(TerminalSession, RefusesWithoutATerminalAndChangesNothing) {
  // A child process is used because descriptors 0 and 1 are replaced, which would cut the test
  // program off from its own output. It leaves by _exit, so none of the test program's exit work
  // runs twice.
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    TerminalSession session;
    // /dev/null opens and reads well but is no terminal, so open must give an error, leave the
    // session closed and not mark the terminal as taken.
    std::optional<std::string> error = session.open();
    ::_exit(error && !session.isOpen() && !terminalTaken() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The exit status means something only if the child ended by itself, so this is checked first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tivelka

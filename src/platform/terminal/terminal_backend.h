#pragma once
// The console's back end on a real terminal: frames go out through the renderer in
// one write each, keys come in through the key decoder, the clock is the monotonic
// one. A terminal smaller than the screen at start is asked once to take the
// screen's size (many terminals do; a desktop's terminal usually opens at 80x24) and
// given a moment to do it. One still too small gets a notice and no keys until it is
// made large enough (then the screen is drawn again); meanwhile Alt-X or Ctrl-C ends
// the program: with status 0, or as SIGTERM would when a text with unsaved changes is
// to be saved first. Leaving from the notice, whichever way, leaves no frame in the
// terminal: the frames drawn behind it were never shown.

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/console_backend.h"
#include "platform/sequences/key_decoder.h"
#include "platform/sequences/terminal_renderer.h"
#include "platform/terminal/terminal_session.h"

namespace tivelka {

// How long a terminal asked to take the screen's size is waited for.
inline constexpr std::chrono::milliseconds kResizeAnswerWait{300};

class TerminalBackend final : public ConsoleBackend {
 public:
  // `session` must be open and outlive the back end.
  explicit TerminalBackend(TerminalSession& session,
                           std::chrono::milliseconds resizeAnswerWait = kResizeAnswerWait);
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void present(const ScreenCells& screen, const CursorView& cursor) override;
  // One poll with no wait, and a read when input has come.
  bool keyWaiting() override;
  Key takeKey() override;
  uint64_t nowMicroseconds() override;
  void sleepUntil(uint64_t deadline) override;
  void bell() override;

  // The last frame given to `present`.
  const ScreenCells& lastScreen() const { return lastFrame_; }

 private:
  void handleTerminalEvents();
  bool tooSmall() const;
  // Asks the terminal to take the screen's size and waits until it has or the wait
  // is over; keys typed meanwhile stay unread.
  void askForScreenSize();
  void showNotice();
  void renderFrame();
  // The frame on the terminal; null while the notice is.
  const ScreenCells* shownFrame() const;
  // Waits up to `timeoutMs` (-1: no limit) for input or a wake-up and reads what
  // came.
  void waitForInput(int timeoutMs);
  void readInput();
  // Keys typed while the terminal is too small are thrown away, except those that
  // end the program.
  void takeKeysWhileTooSmall();
  // The user ends the program where it cannot go on: everything that must come
  // before the end goes here.
  [[noreturn]] void endAtUsersRequest();

  TerminalSession& session_;
  TerminalRenderer renderer_;
  KeyDecoder decoder_;
  ScreenCells lastFrame_{};
  CursorView lastCursor_{};
  bool haveFrame_ = false;
  bool sizeKnown_ = false;
  TerminalSize size_;
  bool noticeShown_ = false;
  bool resizeAsked_ = false;
  std::chrono::milliseconds resizeAnswerWait_;
  int emptyReads_ = 0;
  std::string output_;
};

}  // namespace tivelka

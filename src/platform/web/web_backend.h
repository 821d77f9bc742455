#pragma once
// The console's back end in a web browser (built for the web only): frames go out
// through the renderer to the page's terminal, keystrokes come from it through the
// key decoder, the clock is the page's. A wait for a key, a sleep and, every frame or
// so, a look for a key hand the browser a turn, so that the page stays alive while
// the program runs as it does on a terminal.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console_backend.h"
#include "platform/sequences/key_decoder.h"
#include "platform/sequences/terminal_renderer.h"
#include "platform/web/browser_turns.h"

namespace tivelka {

class WebBackend final : public ConsoleBackend {
 public:
  WebBackend();
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;

  void present(const ScreenCells& screen, const CursorView& cursor) override;
  bool keyWaiting() override;
  Key takeKey() override;
  uint64_t nowMicroseconds() override;
  void sleepUntil(uint64_t deadline) override;
  void bell() override;

  // The program has ended: the last screen as text on a cleared terminal, then
  // `closingLine` (code page 866); the page hears of the end.
  void endSession(std::string_view closingLine);

 private:
  void readInput();
  void giveBrowserATurnIfDue();

  TerminalRenderer renderer_;
  KeyDecoder decoder_;
  ScreenCells lastFrame_{};
  std::string output_;
  BrowserTurns turns_;
};

}  // namespace tivelka

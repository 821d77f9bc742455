#pragma once
// What the console layer needs of the machine it runs on: a place to show the
// visible screen, a source of keys, a steady clock and a bell. There are three back
// ends: the real terminal, the browser's page and a headless one for tests.

#include <cstdint>

#include "base/key.h"
#include "base/screen_cells.h"

namespace tivelka {

// How the hardware cursor is to be shown.
struct CursorView {
  int column = 0;
  int row = 0;
  bool visible = true;
  // The shape's first and last scan line, as `setCursorShape` took them.
  int shapeStart = 6;
  int shapeEnd = 7;
};

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;

  // Shows the visible screen and the cursor. The back end sends only what changed.
  virtual void present(const ScreenCells& screen, const CursorView& cursor) = 0;

  // Reads whatever input has arrived without waiting; true when a key is waiting.
  virtual bool keyWaiting() = 0;

  // Waits for the next key and takes it from the queue.
  virtual Key takeKey() = 0;

  // A steady clock in microseconds from an arbitrary start.
  virtual uint64_t nowMicroseconds() = 0;

  // Waits until the steady clock reaches `deadline`.
  virtual void sleepUntil(uint64_t deadline) = 0;

  virtual void bell() = 0;
};

}  // namespace tivelka

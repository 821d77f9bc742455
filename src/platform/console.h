#pragma once
// The console layer: the visible screen and the back buffer as cells, teletype output
// inside the current window, the cursor, scrolling, the timed dissolve and the
// keyboard. Everything the system shows or reads goes through it; only the back end
// it is given talks to the machine.
//
// It is made of three parts, each with its own state and file:
// - the screen (console_screen.h): the cells of both buffers, the draw target, the
//   dissolve, showing the screen on the back end, the bell;
// - the cursor (console_cursor.h): the current window, the cursor's position and
//   shape, and the teletype output that writes at the cursor;
// - the keyboard (console_keyboard.h): whether a key is waiting, reading keys.
// The cursor writes into the screen and makes it count as changed; the screen shows
// the cursor; the keyboard shows the screen while it looks for keys. Code that needs
// one part only may take that part.

#include "platform/console_backend.h"
#include "platform/console_cursor.h"
#include "platform/console_keyboard.h"
#include "platform/console_screen.h"

namespace tivelka {

class Console : public ConsoleScreen, public ConsoleCursor, public ConsoleKeyboard {
 public:
  explicit Console(ConsoleBackend& backend)
      : ConsoleScreen(backend, static_cast<ConsoleCursor&>(*this)),
        ConsoleCursor(static_cast<ConsoleScreen&>(*this)),
        ConsoleKeyboard(backend, static_cast<ConsoleScreen&>(*this)) {}
  // The parts know each other: a copy would reach into the original.
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
};

}  // namespace tivelka

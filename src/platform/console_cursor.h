#pragma once
// The console's cursor: the current output window with its text attribute, the
// hardware cursor's position and shape inside it, and the teletype output that writes
// at the cursor into the screen's draw target and moves the cursor on, scrolling the
// window where it must. Every change of the cursor counts as a change of the screen.

#include <cstdint>
#include <string_view>

#include "platform/console_backend.h"
#include "base/screen_cells.h"

namespace tivelka {

class ConsoleScreen;

// The current output window: console output and the relative cursor operations work
// inside it. The window toolkit saves and restores it on its stack.
struct WindowState {
  int16_t winLeft = 0;
  int16_t winTop = 0;
  int16_t winRight = kScreenColumns - 1;
  int16_t winBottom = kScreenRows - 1;
  TextAttr textAttr = 0x07;
  // Absolute and never clipped: a title is written on the frame row above a window.
  int16_t cursorColumn = 0;
  int16_t cursorRow = 0;
  uint16_t cursorShapeStart = 6;  // 0x20 (32) means hidden
  uint16_t cursorShapeEnd = 7;
  // A line feed on the bottom row scrolls the window (true) or goes on at its top row.
  bool scrollAtBottom = true;

  friend bool operator==(const WindowState&, const WindowState&) = default;
};

class ConsoleCursor {
 public:
  // The window and its text attribute.
  void setWindow(int left, int top, int right, int bottom);
  WindowState& window() { return window_; }
  const WindowState& window() const { return window_; }
  // Makes `saved` the current window, cursor position and shape included.
  void restoreWindow(const WindowState& saved);
  void setTextAttr(TextAttr attr) { window_.textAttr = attr; }
  void setColours(int foreground, int background) {
    setTextAttr(static_cast<TextAttr>(background * 16 + foreground));
  }
  TextAttr textAttr() const { return window_.textAttr; }

  // The cursor; positions are absolute unless stated.
  void gotoXY(int column, int row);
  void winGotoXY(int column, int row);  // relative to the window, not clipped
  int cursorColumn() const { return window_.cursorColumn; }
  int cursorRow() const { return window_.cursorRow; }
  void setCursorShape(int start, int end);
  void showCursor() { setCursorShape(6, 7); }
  void hideCursor() { setCursorShape(32, 0); }
  // Hide the cursor and show it again, keeping its shape.
  void cursorOff();
  void cursorOn();

  // Teletype output in the window. Text is code page 866 bytes.
  void putChar(uint8_t c);
  void putText(std::string_view text);  // no byte is a control character here
  // `putText` from (column, row) of the window, as `winGotoXY` places the cursor.
  void putTextAt(int column, int row, std::string_view text) {
    winGotoXY(column, row);
    putText(text);
  }
  void newLine();
  void scrollWindowUp() { scrollWindow(+1); }
  void scrollWindowDown() { scrollWindow(-1); }

 protected:
  // Writes into `screen`'s draw target.
  explicit ConsoleCursor(ConsoleScreen& screen) : screen_(screen) {}
  ~ConsoleCursor() = default;

 private:
  // The screen shows the cursor as this says.
  friend class ConsoleScreen;
  CursorView cursorView() const;

  // A character at the cursor, which then moves one column on or to the next line.
  void putPrintable(uint8_t character);
  void lineFeed();
  void backspace();
  void scrollWindow(int direction);  // +1 moves the lines up, -1 down

  ConsoleScreen& screen_;
  WindowState window_;
  bool suppressed_ = false;  // `cursorOff` in force
};

}  // namespace tivelka

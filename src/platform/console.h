#pragma once
// The console layer: the visible screen and the back buffer as cells, teletype output
// inside the current window, the cursor, scrolling, the timed dissolve and the
// keyboard. Everything the system shows or reads goes through it; only the back end
// it is given talks to the machine.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/console_backend.h"
#include "platform/key.h"
#include "platform/screen_cells.h"

namespace tivelka {

// The current output window: console output and the relative cursor operations work
// inside it. The window toolkit saves and restores it on its stack.
struct WindowState {
  int16_t winLeft = 0;
  int16_t winTop = 0;
  int16_t winRight = kScreenColumns - 1;
  int16_t winBottom = kScreenRows - 1;
  TextAttr textAttr = 0x07;
  uint16_t cursorColumn = 0;  // absolute
  uint16_t cursorRow = 0;     // absolute
  uint16_t cursorShapeStart = 6;  // 0x20 (32) means hidden
  uint16_t cursorShapeEnd = 7;
  // A line feed on the bottom row scrolls the window (true) or goes on at its top row.
  bool scrollAtBottom = true;

  friend bool operator==(const WindowState&, const WindowState&) = default;
};

enum class DrawTarget { screen, backBuffer };

inline constexpr int kDissolveCellsPerPass = 20;
inline constexpr int kDissolvePasses = kScreenCells / kDissolveCellsPerPass;
// The dissolve is paced by a clock of 1193182 / 1300 (about 918) ticks a second.
inline constexpr double kDissolveTicksPerSecond = 1193182.0 / 1300.0;

struct ConsoleState {
  ScreenCells screen{};
  ScreenCells backBuffer{};
  DrawTarget drawTarget = DrawTarget::screen;
  uint16_t lastScanCode = 0;
  bool lastShift = false;  // Shift state of the key being handled
  // Byte offsets (2 x cell number) of all 2000 cells, in dissolve order.
  std::array<uint16_t, kScreenCells> dissolveTable{};
  WindowState window;
  bool cursorSuppressed = false;  // `cursorOff` in force
  int videoMode = 3;
  // Presentation bookkeeping.
  bool screenDirty = true;
  uint64_t lastPresentTime = 0;
  uint64_t lastInputPollTime = 0;
};

class Console {
 public:
  explicit Console(ConsoleBackend& backend);

  ConsoleState& state() { return state_; }
  const ConsoleState& state() const { return state_; }
  ConsoleBackend& backend() { return backend_; }

  // Screen and mode.
  void setVideoMode(int mode);  // clears both buffers, cursor to (0,0)
  int getVideoMode() const { return state_.videoMode; }
  void enableBrightBackgrounds() {}  // bit 7 is always a bright background here

  // Draw target and presentation.
  void drawToScreen();
  void drawToBackBuffer();
  void copyScreenToBackBuffer();
  void dissolveToScreen();
  // Shows the visible screen now if it changed since it was last shown.
  void present();

  // Window and cursor; positions are absolute unless stated.
  void setWindow(int left, int top, int right, int bottom);
  void gotoXY(int column, int row);
  void winGotoXY(int column, int row);  // relative to the window, not clipped
  int cursorColumn() const { return state_.window.cursorColumn; }
  int cursorRow() const { return state_.window.cursorRow; }
  void setCursorShape(int start, int end);
  void showCursor() { setCursorShape(6, 7); }
  void hideCursor() { setCursorShape(32, 0); }
  void cursorOff();
  void cursorOn();
  void setTextAttr(TextAttr attr) { state_.window.textAttr = attr; }
  void setColours(int foreground, int background) {
    setTextAttr(static_cast<TextAttr>(background * 16 + foreground));
  }
  TextAttr textAttr() const { return state_.window.textAttr; }
  WindowState& window() { return state_.window; }

  // Output. Text is code page 866 bytes.
  void putChar(uint8_t c);
  void putText(std::string_view text);
  void newLine();
  void putCell(uint8_t character, TextAttr attr, int column, int row);
  void paintAttr(int column, int row, int count, TextAttr attr);
  void scrollWindowUp();
  void scrollWindowDown();
  void consoleBell();

  // The cells of the draw target, for the window toolkit's direct row access.
  ScreenCells& targetCells();
  const ScreenCells& targetCells() const;
  CellWord cellAt(int column, int row) const { return targetCells()[cellIndex(column, row)]; }

  // Keyboard.
  bool keyPressed();
  uint8_t readKey();          // standard service: keys reported only by the enhanced one are dropped
  uint8_t readKeyEnhanced();  // enhanced service
  void waitKey() { readKey(); }
  bool shiftPressed() const { return state_.lastShift; }
  uint16_t lastScanCode() const { return state_.lastScanCode; }

 private:
  void markScreenChanged() { state_.screenDirty = true; }
  Key nextKey();
  void lineFeed();

  ConsoleState state_;
  ConsoleBackend& backend_;
};

}  // namespace tivelka

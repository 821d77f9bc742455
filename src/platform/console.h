#pragma once
// The console layer: the visible screen and the back buffer as cells, teletype output
// inside the current window, the cursor, scrolling, the timed dissolve and the
// keyboard. Everything the system shows or reads goes through it; only the back end
// it is given talks to the machine.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/console_backend.h"
#include "base/key.h"
#include "base/screen_cells.h"

namespace tivelka {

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

enum class DrawTarget { screen, backBuffer };

inline constexpr int kDissolveCellsPerPass = 20;
inline constexpr int kDissolvePasses = kScreenCells / kDissolveCellsPerPass;
// The dissolve is paced by a clock of 1193182 / 1300 (about 918) ticks a second.
inline constexpr uint64_t kDissolveClockHz = 1193182;
inline constexpr uint64_t kDissolveClockDivisor = 1300;
inline constexpr double kDissolveTicksPerSecond =
    double(kDissolveClockHz) / double(kDissolveClockDivisor);

// Microseconds from the start of a dissolve until its timer has counted `ticks`.
constexpr uint64_t dissolveTickTime(uint64_t ticks) {
  return (ticks * kDissolveClockDivisor * 1000000 + kDissolveClockHz - 1) / kDissolveClockHz;
}

// The cells in reading order, as byte offsets; the loaded table replaces it.
constexpr std::array<uint16_t, kScreenCells> inOrderDissolveTable() {
  std::array<uint16_t, kScreenCells> table{};
  for (int cell = 0; cell < kScreenCells; ++cell) table[cell] = static_cast<uint16_t>(2 * cell);
  return table;
}

// How often the console looks at the screen and the keyboard on its own.
inline constexpr uint64_t kPresentIntervalMicroseconds = 16667;  // about 60 a second
inline constexpr uint64_t kKeyPollIntervalMicroseconds = 1000;
// The frames of a dissolve that keeps its pace: one a present interval, the last when
// the last pass falls due.
inline constexpr int kDissolveFrames = static_cast<int>(
    (dissolveTickTime(kDissolvePasses) + kPresentIntervalMicroseconds - 1) /
    kPresentIntervalMicroseconds);
// `keyPressed` reads the clock only every so many calls while it is called rapidly:
// a run's quiet stretch between two reads is at most this many instructions (some
// 40 us of counting loops, a few ms of the slowest instructions), long enough that
// what a read costs (in the browser, a call out of the program) is lost in it.
inline constexpr uint32_t kMaxClockStride = 16384;

// Drawing that a screen holds back for speed and writes out only when the cells can
// be seen: before the visible screen is shown, dissolved into, copied or saved under
// a window.
class DeferredDrawing {
 public:
  virtual void drawDeferred() = 0;

 protected:
  ~DeferredDrawing() = default;
};

struct ConsoleState {
  ScreenCells screen{};
  ScreenCells backBuffer{};
  DrawTarget drawTarget = DrawTarget::screen;
  uint16_t lastScanCode = 0;
  bool lastShift = false;  // Shift state of the key being handled
  // Byte offsets (2 x cell number) of all 2000 cells, in dissolve order.
  std::array<uint16_t, kScreenCells> dissolveTable = inOrderDissolveTable();
  WindowState window;
  bool cursorSuppressed = false;  // `cursorOff` in force
  int videoMode = 3;
  // Presentation and keyboard polling bookkeeping.
  bool screenDirty = true;
  uint64_t nextPresentTime = 0;
  uint64_t nextKeyPollTime = 0;
  bool keyKnownWaiting = false;
  uint32_t clockStride = 1;
  uint32_t callsSinceClockRead = 0;
  uint64_t lastClockRead = 0;
  bool clockReadBefore = false;
  // A bell went out since the screen was last shown; more in the same frame are one.
  bool bellRungThisFrame = false;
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
  // Does nothing: every back end already shows attribute bit 7 as a bright background.
  void enableBrightBackgrounds() {}

  // Draw target and presentation.
  void drawToScreen() { state_.drawTarget = DrawTarget::screen; }
  void drawToBackBuffer() { state_.drawTarget = DrawTarget::backBuffer; }
  void copyScreenToBackBuffer() {
    drawDeferred();
    state_.backBuffer = state_.screen;
  }
  void dissolveToScreen();
  // Shows the visible screen now if it changed since it was last shown.
  void present();
  // While set, `drawing` is written out before the screen's cells are shown or copied.
  void setDeferredDrawing(DeferredDrawing* drawing) { deferred_ = drawing; }
  void drawDeferred() {
    if (deferred_ != nullptr) deferred_->drawDeferred();
  }
  // The deferred drawing has something new to show: the screen counts as changed.
  void deferredDrawingChanged() { markScreenChanged(); }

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
  const WindowState& window() const { return state_.window; }
  // Makes `saved` the current window, cursor position and shape included.
  void restoreWindow(const WindowState& saved);

  // Output. Text is code page 866 bytes. Cells outside the screen are not written.
  void putChar(uint8_t c);
  void putText(std::string_view text);  // no byte is a control character here
  // `putText` from (column, row) of the window, as `winGotoXY` places the cursor.
  void putTextAt(int column, int row, std::string_view text) {
    winGotoXY(column, row);
    putText(text);
  }
  void newLine();
  void putCell(uint8_t character, TextAttr attr, int column, int row);
  void paintAttr(int column, int row, int count, TextAttr attr);
  void scrollWindowUp();
  void scrollWindowDown();
  // At most one bell a frame goes out, however often a program rings.
  void consoleBell();

  // The cells of the draw target, for the window toolkit's direct row access. Taking
  // them for writing counts as a change of the visible screen when that is the target.
  ScreenCells& targetCells();
  const ScreenCells& targetCells() const;
  // The draw target's cell; outside the screen a blank in 0x07.
  CellWord cellAt(int column, int row) const;

  // Keyboard.
  bool keyPressed();  // cheap enough to call after every emulated instruction
  // How many more `keyPressed` calls will answer false without looking at the clock
  // or the keyboard; a run may make that many at once with `countQuietKeyChecks`.
  uint32_t quietKeyChecks() const {
    return state_.keyKnownWaiting ? 0 : state_.clockStride - 1 - state_.callsSinceClockRead;
  }
  void countQuietKeyChecks(uint32_t calls) { state_.callsSinceClockRead += calls; }
  // Asks the back end now, without the pacing of `keyPressed`: for an editor that
  // draws only when no typed-ahead key is waiting.
  bool keyWaitingNow();
  uint8_t readKey();  // standard service: keys reported only by the enhanced one are dropped
  uint8_t readKeyEnhanced();  // enhanced service
  // The same reads, giving the whole key (character, scan code and Shift state).
  Key readKeyPress();
  Key readKeyPressEnhanced();
  void waitKey() { readKey(); }
  bool shiftPressed() const { return state_.lastShift; }
  uint16_t lastScanCode() const { return state_.lastScanCode; }

 private:
  void markScreenChanged() { state_.screenDirty = true; }
  void presentAt(uint64_t now);
  void writeAtCursor(uint8_t character);
  void advanceCursor();
  void lineFeed();
  void backspace();
  void scrollWindow(int direction);
  void copyDissolvePass(int pass);
  void pollAt(uint64_t now);
  Key takeKey(bool enhanced);

  ConsoleState state_;
  ConsoleBackend& backend_;
  DeferredDrawing* deferred_ = nullptr;
};

}  // namespace tivelka

#pragma once
// The console's screen: the visible screen and the back buffer as cells, the buffer
// that cell writes go to, the timed dissolve from the back buffer onto the screen,
// and when the visible screen is shown on the back end, with the cursor as the
// console's cursor part says it is to be shown. The bell goes out here too: at most
// one a shown frame.

#include <array>
#include <cstdint>

#include "platform/console_backend.h"
#include "base/screen_cells.h"

namespace tivelka {

class ConsoleCursor;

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

// How often the console shows a changed screen on its own, while it looks for keys.
inline constexpr uint64_t kPresentIntervalMicroseconds = 16667;  // about 60 a second
// The frames of a dissolve that keeps its pace: one a present interval, the last when
// the last pass falls due.
inline constexpr int kDissolveFrames = static_cast<int>(
    (dissolveTickTime(kDissolvePasses) + kPresentIntervalMicroseconds - 1) /
    kPresentIntervalMicroseconds);

// Drawing that a screen holds back for speed and writes out only when the cells can
// be seen: before the visible screen is shown, dissolved into, copied or saved under
// a window.
class DeferredDrawing {
 public:
  virtual void drawDeferred() = 0;

 protected:
  ~DeferredDrawing() = default;
};

// The cells, the draw target and the mode, for the start-up (which loads the dissolve
// table) and for tests that set or read cells directly.
struct ScreenState {
  ScreenCells screen{};
  ScreenCells backBuffer{};
  DrawTarget drawTarget = DrawTarget::screen;
  // Byte offsets (2 x cell number) of all 2000 cells, in dissolve order.
  std::array<uint16_t, kScreenCells> dissolveTable = inOrderDissolveTable();
  int videoMode = 3;
};

class ConsoleScreen {
 public:
  ScreenState& state() { return state_; }
  const ScreenState& state() const { return state_; }

  // Mode.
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

  // Cells; those outside the screen are not written. The cells of the draw target
  // are open for the window toolkit's direct row access: taking them for writing
  // counts as a change of the visible screen when that is the target.
  ScreenCells& targetCells() {
    if (state_.drawTarget == DrawTarget::backBuffer) return state_.backBuffer;
    markScreenChanged();
    return state_.screen;
  }
  const ScreenCells& targetCells() const {
    return state_.drawTarget == DrawTarget::screen ? state_.screen : state_.backBuffer;
  }
  // The draw target's cell; outside the screen a blank in 0x07.
  CellWord cellAt(int column, int row) const {
    return onScreen(column, row) ? targetCells()[cellIndex(column, row)] : kBlankCell;
  }
  void putCell(uint8_t character, TextAttr attr, int column, int row) {
    if (onScreen(column, row)) targetCells()[cellIndex(column, row)] = makeCell(character, attr);
  }
  void paintAttr(int column, int row, int count, TextAttr attr);
  // At most one bell a frame goes out, however often a program rings.
  void consoleBell();

 protected:
  // Shows `cursor`'s view with the visible screen; drawn by `backend`.
  ConsoleScreen(ConsoleBackend& backend, ConsoleCursor& cursor);
  ~ConsoleScreen() = default;

 private:
  // The cursor's changes make the screen count as changed; the keyboard shows the
  // screen when it is due while keys are looked for.
  friend class ConsoleCursor;
  friend class ConsoleKeyboard;

  static constexpr CellWord kBlankCell = makeCell(' ', 0x07);

  void markScreenChanged() { screenDirty_ = true; }
  // Shows a changed screen if the last was shown a present interval before `now`.
  void presentIfDue(uint64_t now) {
    if (screenDirty_ && now >= nextPresentTime_) presentAt(now);
  }
  void presentAt(uint64_t now);
  void copyDissolvePass(int pass);

  ScreenState state_;
  ConsoleBackend& backend_;
  ConsoleCursor& cursor_;
  DeferredDrawing* deferred_ = nullptr;
  bool screenDirty_ = true;
  uint64_t nextPresentTime_ = 0;
  // A bell went out since the screen was last shown; more in the same frame are one.
  bool bellRungThisFrame_ = false;
};

}  // namespace tivelka

#include "platform/console.h"

#include <algorithm>
#include <limits>

namespace tivelka {

namespace {

constexpr CellWord kBlankCell = makeCell(' ', 0x07);

constexpr bool onScreen(int column, int row) {
  return column >= 0 && column < kScreenColumns && row >= 0 && row < kScreenRows;
}

// Cursor coordinates are kept in 16 bits; anything further out is pinned there.
int16_t cursorCoordinate(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

}  // namespace

Console::Console(ConsoleBackend& backend) : backend_(backend) {
  state_.screen.fill(kBlankCell);
  state_.backBuffer.fill(kBlankCell);
}

// Screen and mode.

void Console::setVideoMode(int mode) {
  state_.videoMode = mode;
  state_.screen.fill(kBlankCell);
  state_.backBuffer.fill(kBlankCell);
  gotoXY(0, 0);
  markScreenChanged();
}

// Presentation.

void Console::present() {
  if (state_.screenDirty) presentAt(backend_.nowMicroseconds());
}

void Console::presentAt(uint64_t now) {
  drawDeferred();
  const WindowState& window = state_.window;
  CursorView cursor;
  cursor.shapeStart = window.cursorShapeStart;
  cursor.shapeEnd = window.cursorShapeEnd;
  cursor.visible = !state_.cursorSuppressed && (window.cursorShapeStart & 0x20) == 0 &&
                   onScreen(window.cursorColumn, window.cursorRow);
  cursor.column = std::clamp<int>(window.cursorColumn, 0, kScreenColumns - 1);
  cursor.row = std::clamp<int>(window.cursorRow, 0, kScreenRows - 1);
  backend_.present(state_.screen, cursor);
  state_.screenDirty = false;
  state_.bellRungThisFrame = false;
  state_.nextPresentTime = now + kPresentIntervalMicroseconds;
}

void Console::copyDissolvePass(int pass) {
  const int first = pass * kDissolveCellsPerPass;
  for (int i = first; i < first + kDissolveCellsPerPass; ++i) {
    const int cell = state_.dissolveTable[i] / 2;
    if (cell < kScreenCells) state_.screen[cell] = state_.backBuffer[cell];
  }
}

// The timer counts from the start; each pass waits for the tick after the one the
// previous pass had, so a late pass is followed by passes that do not wait until the
// copy has caught up with the clock.
void Console::dissolveToScreen() {
  drawDeferred();
  // The passes keep the timer's pace, but a frame shows all that fell due since the
  // one before it: a terminal shows no more than a frame a present interval. The next
  // frame is due an interval after this one was shown, however late a sleep ended (in
  // a browser it ends at one of the browser's frames), so that no two come closer.
  const uint64_t start = backend_.nowMicroseconds();
  const uint64_t end = start + dissolveTickTime(kDissolvePasses);
  uint64_t shown = start;
  for (int pass = 0; pass < kDissolvePasses;) {
    const uint64_t due = std::min(shown + kPresentIntervalMicroseconds, end);
    uint64_t now = backend_.nowMicroseconds();
    if (now < due) {
      backend_.sleepUntil(due);
      now = std::max(due, backend_.nowMicroseconds());
    }
    for (; pass < kDissolvePasses && start + dissolveTickTime(pass + 1) <= now; ++pass)
      copyDissolvePass(pass);
    // A damaged table still ends with the whole back buffer shown.
    if (pass == kDissolvePasses) state_.screen = state_.backBuffer;
    presentAt(now);
    shown = now;
  }
}

// Window and cursor.

void Console::setWindow(int left, int top, int right, int bottom) {
  WindowState& window = state_.window;
  window.winLeft = cursorCoordinate(left);
  window.winTop = cursorCoordinate(top);
  window.winRight = cursorCoordinate(right);
  window.winBottom = cursorCoordinate(bottom);
}

void Console::gotoXY(int column, int row) {
  state_.window.cursorColumn = cursorCoordinate(column);
  state_.window.cursorRow = cursorCoordinate(row);
  markScreenChanged();
}

void Console::winGotoXY(int column, int row) {
  gotoXY(cursorCoordinate(int64_t(column) + state_.window.winLeft),
         cursorCoordinate(int64_t(row) + state_.window.winTop));
}

// Setting a shape, directly or by restoring a saved window, shows the cursor in it
// again after `cursorOff`.
void Console::setCursorShape(int start, int end) {
  state_.window.cursorShapeStart = static_cast<uint16_t>(start);
  state_.window.cursorShapeEnd = static_cast<uint16_t>(end);
  state_.cursorSuppressed = false;
  markScreenChanged();
}

void Console::cursorOff() {
  state_.cursorSuppressed = true;
  markScreenChanged();
}

void Console::cursorOn() {
  state_.cursorSuppressed = false;
  markScreenChanged();
}

void Console::restoreWindow(const WindowState& saved) {
  state_.window = saved;
  state_.cursorSuppressed = false;
  markScreenChanged();
}

// Cells.

ScreenCells& Console::targetCells() {
  if (state_.drawTarget == DrawTarget::backBuffer) return state_.backBuffer;
  markScreenChanged();
  return state_.screen;
}

const ScreenCells& Console::targetCells() const {
  return state_.drawTarget == DrawTarget::screen ? state_.screen : state_.backBuffer;
}

CellWord Console::cellAt(int column, int row) const {
  return onScreen(column, row) ? targetCells()[cellIndex(column, row)] : kBlankCell;
}

void Console::putCell(uint8_t character, TextAttr attr, int column, int row) {
  if (!onScreen(column, row)) return;
  targetCells()[cellIndex(column, row)] = makeCell(character, attr);
}

// Counted in 64 bits, so that a far-off row or a huge count cannot wrap round onto
// the screen.
void Console::paintAttr(int column, int row, int count, TextAttr attr) {
  int64_t left = column;
  int64_t cellCount = count;
  if (left < 0) {  // the cells left of the screen are not there
    cellCount += left;
    left = 0;
  }
  if (left >= kScreenColumns || cellCount <= 0) return;
  const int64_t start = int64_t(row) * kScreenColumns + left;
  const int64_t first = std::max<int64_t>(start, 0);
  const int64_t last = std::min<int64_t>(start + cellCount, kScreenCells);  // one past
  if (first >= last) return;
  ScreenCells& cells = targetCells();
  for (int64_t i = first; i < last; ++i) cells[i] = makeCell(cellCharacter(cells[i]), attr);
}

// Scrolling moves the lines of the window, clipped to the screen, in the draw target.
void Console::scrollWindow(int direction) {
  const WindowState& window = state_.window;
  const int left = std::max<int>(window.winLeft, 0);
  const int right = std::min<int>(window.winRight, kScreenColumns - 1);
  const int top = std::max<int>(window.winTop, 0);
  const int bottom = std::min<int>(window.winBottom, kScreenRows - 1);
  if (left > right || top > bottom) return;
  ScreenCells& cells = targetCells();
  auto moveRow = [&](int from, int to) {
    std::copy_n(&cells[cellIndex(left, from)], right - left + 1, &cells[cellIndex(left, to)]);
  };
  if (direction > 0) {
    for (int row = top; row < bottom; ++row) moveRow(row + 1, row);
  } else {
    for (int row = bottom; row > top; --row) moveRow(row - 1, row);
  }
  const int incoming = direction > 0 ? bottom : top;
  std::fill_n(&cells[cellIndex(left, incoming)], right - left + 1, makeCell(' ', window.textAttr));
}

void Console::scrollWindowUp() { scrollWindow(+1); }
void Console::scrollWindowDown() { scrollWindow(-1); }

// Teletype output.

void Console::writeAtCursor(uint8_t character) {
  putCell(character, state_.window.textAttr, state_.window.cursorColumn, state_.window.cursorRow);
}

void Console::advanceCursor() {
  const WindowState& window = state_.window;
  if (window.cursorColumn == window.winRight) {
    gotoXY(window.winLeft, window.cursorRow);
    lineFeed();
  } else {
    gotoXY(window.cursorColumn + 1, window.cursorRow);
  }
}

void Console::lineFeed() {
  const WindowState& window = state_.window;
  if (window.cursorRow != window.winBottom) {
    gotoXY(window.cursorColumn, window.cursorRow + 1);
  } else if (window.scrollAtBottom) {
    scrollWindowUp();
  } else {
    gotoXY(window.cursorColumn, window.winTop);
  }
}

void Console::backspace() {
  const WindowState& window = state_.window;
  if (window.cursorColumn != window.winLeft) {
    gotoXY(window.cursorColumn - 1, window.cursorRow);
    return;
  }
  gotoXY(window.winRight, window.cursorRow);
  if (window.cursorRow != window.winTop) {
    gotoXY(window.cursorColumn, window.cursorRow - 1);
  } else if (window.scrollAtBottom) {
    scrollWindowDown();
  } else {
    gotoXY(window.cursorColumn, window.winBottom);
  }
}

void Console::putChar(uint8_t c) {
  if (c >= 32) {
    writeAtCursor(c);
    advanceCursor();
    return;
  }
  switch (c) {
    case 13:
      gotoXY(state_.window.winLeft, state_.window.cursorRow);
      break;
    case 10:
      lineFeed();
      break;
    case 8:
      backspace();
      break;
    case 7:
      consoleBell();
      break;
    default:
      break;  // other control characters are ignored
  }
}

// The frame that follows lets the next bell out.
void Console::consoleBell() {
  if (state_.bellRungThisFrame) return;
  backend_.bell();
  state_.bellRungThisFrame = true;
  markScreenChanged();
}

void Console::newLine() {
  putChar(13);
  putChar(10);
}

// The text goes out a window line at a time: what fits from the cursor on, then a
// new line whenever the right edge was reached. A cursor outside the window's columns
// (or a window without columns) takes one character at a time, as `putChar` would.
void Console::putText(std::string_view text) {
  const WindowState& window = state_.window;
  while (!text.empty()) {
    const int width = window.winRight - window.winLeft + 1;
    const int column = window.cursorColumn - window.winLeft;
    if (width <= 0 || column < 0 || column >= width) {
      writeAtCursor(static_cast<uint8_t>(text.front()));
      advanceCursor();
      text.remove_prefix(1);
      continue;
    }
    const int k = static_cast<int>(std::min<size_t>(text.size(), size_t(width - column)));
    for (int i = 0; i < k; ++i)
      putCell(static_cast<uint8_t>(text[i]), window.textAttr, window.cursorColumn + i,
              window.cursorRow);
    text.remove_prefix(k);
    if (column + k < width) {
      gotoXY(window.cursorColumn + k, window.cursorRow);
    } else {
      newLine();
    }
  }
}

// Keyboard.

void Console::pollAt(uint64_t now) {
  if (state_.screenDirty && now >= state_.nextPresentTime) presentAt(now);
  if (now >= state_.nextKeyPollTime) {
    state_.nextKeyPollTime = now + kKeyPollIntervalMicroseconds;
    state_.keyKnownWaiting = backend_.keyWaiting();
  }
}

// Called after every emulated instruction, so the clock is read only every
// `clockStride` calls: the stride grows while calls come quickly and drops back to
// every call as soon as they come slowly.
bool Console::keyPressed() {
  if (state_.keyKnownWaiting) return true;
  if (++state_.callsSinceClockRead < state_.clockStride) return false;
  state_.callsSinceClockRead = 0;
  const uint64_t now = backend_.nowMicroseconds();
  const uint64_t sinceLastRead = now - state_.lastClockRead;
  const bool rapid = state_.clockReadBefore && sinceLastRead < kKeyPollIntervalMicroseconds / 4;
  state_.lastClockRead = now;
  state_.clockReadBefore = true;
  if (rapid && state_.clockStride < kMaxClockStride) {
    state_.clockStride *= 2;
  } else if (sinceLastRead >= kKeyPollIntervalMicroseconds) {
    state_.clockStride = 1;
  }
  pollAt(now);
  return state_.keyKnownWaiting;
}

namespace {

// Many terminals keep F10 (and some F1) for their own menus, so Alt-1 ... Alt-9 and
// Alt-0 stand for F1 ... F10 wherever a key is read.
Key withFunctionKeyAlias(Key key) {
  if (key.character == 0 && key.scanCode >= scan::kAlt1 && key.scanCode <= scan::kAlt0 &&
      !key.pasted)
    key.scanCode = static_cast<uint8_t>(scan::kF1 + (key.scanCode - scan::kAlt1));
  return key;
}

}  // namespace

Key Console::takeKey(bool enhanced) {
  present();
  Key key;
  do {
    state_.keyKnownWaiting = false;
    key = withFunctionKeyAlias(backend_.takeKey());
  } while (key.enhancedOnly && !enhanced);
  state_.keyKnownWaiting = false;
  state_.clockStride = 1;
  state_.callsSinceClockRead = 0;
  state_.lastScanCode = key.scanCode;
  state_.lastShift = key.shift;
  return key;
}

bool Console::keyWaitingNow() {
  if (!state_.keyKnownWaiting) state_.keyKnownWaiting = backend_.keyWaiting();
  return state_.keyKnownWaiting;
}

uint8_t Console::readKey() { return takeKey(false).character; }
uint8_t Console::readKeyEnhanced() { return takeKey(true).character; }
Key Console::readKeyPress() { return takeKey(false); }
Key Console::readKeyPressEnhanced() { return takeKey(true); }

}  // namespace tivelka

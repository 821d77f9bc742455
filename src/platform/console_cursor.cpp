#include "platform/console_cursor.h"

#include <algorithm>
#include <limits>

#include "platform/console_screen.h"

namespace tivelka {

namespace {

// Cursor coordinates are kept in 16 bits; anything further out is pinned there.
int16_t cursorCoordinate(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

}  // namespace

// The window.

void ConsoleCursor::setWindow(int left, int top, int right, int bottom) {
  window_.winLeft = cursorCoordinate(left);
  window_.winTop = cursorCoordinate(top);
  window_.winRight = cursorCoordinate(right);
  window_.winBottom = cursorCoordinate(bottom);
}

void ConsoleCursor::restoreWindow(const WindowState& saved) {
  window_ = saved;
  suppressed_ = false;
  screen_.markScreenChanged();
}

// The cursor.

void ConsoleCursor::gotoXY(int column, int row) {
  window_.cursorColumn = cursorCoordinate(column);
  window_.cursorRow = cursorCoordinate(row);
  screen_.markScreenChanged();
}

void ConsoleCursor::winGotoXY(int column, int row) {
  gotoXY(cursorCoordinate(int64_t(column) + window_.winLeft),
         cursorCoordinate(int64_t(row) + window_.winTop));
}

// Setting a shape, directly or by restoring a saved window, shows the cursor in it
// again after `cursorOff`.
void ConsoleCursor::setCursorShape(int start, int end) {
  window_.cursorShapeStart = static_cast<uint16_t>(start);
  window_.cursorShapeEnd = static_cast<uint16_t>(end);
  suppressed_ = false;
  screen_.markScreenChanged();
}

void ConsoleCursor::cursorOff() {
  suppressed_ = true;
  screen_.markScreenChanged();
}

void ConsoleCursor::cursorOn() {
  suppressed_ = false;
  screen_.markScreenChanged();
}

// A cursor off the screen is not shown; the position given is pinned to the screen.
CursorView ConsoleCursor::cursorView() const {
  CursorView view;
  view.shapeStart = window_.cursorShapeStart;
  view.shapeEnd = window_.cursorShapeEnd;
  view.visible = !suppressed_ && (window_.cursorShapeStart & 0x20) == 0 &&
                 onScreen(window_.cursorColumn, window_.cursorRow);
  view.column = std::clamp<int>(window_.cursorColumn, 0, kScreenColumns - 1);
  view.row = std::clamp<int>(window_.cursorRow, 0, kScreenRows - 1);
  return view;
}

// Teletype output.

void ConsoleCursor::putPrintable(uint8_t character) {
  screen_.putCell(character, window_.textAttr, window_.cursorColumn, window_.cursorRow);
  if (window_.cursorColumn == window_.winRight) {
    gotoXY(window_.winLeft, window_.cursorRow);
    lineFeed();
  } else {
    gotoXY(window_.cursorColumn + 1, window_.cursorRow);
  }
}

void ConsoleCursor::lineFeed() {
  if (window_.cursorRow != window_.winBottom) {
    gotoXY(window_.cursorColumn, window_.cursorRow + 1);
  } else if (window_.scrollAtBottom) {
    scrollWindowUp();
  } else {
    gotoXY(window_.cursorColumn, window_.winTop);
  }
}

void ConsoleCursor::backspace() {
  if (window_.cursorColumn != window_.winLeft) {
    gotoXY(window_.cursorColumn - 1, window_.cursorRow);
    return;
  }
  gotoXY(window_.winRight, window_.cursorRow);
  if (window_.cursorRow != window_.winTop) {
    gotoXY(window_.cursorColumn, window_.cursorRow - 1);
  } else if (window_.scrollAtBottom) {
    scrollWindowDown();
  } else {
    gotoXY(window_.cursorColumn, window_.winBottom);
  }
}

void ConsoleCursor::putChar(uint8_t c) {
  if (c >= 32) {
    putPrintable(c);
    return;
  }
  switch (c) {
    case 13:
      gotoXY(window_.winLeft, window_.cursorRow);
      break;
    case 10:
      lineFeed();
      break;
    case 8:
      backspace();
      break;
    case 7:
      screen_.consoleBell();
      break;
    default:
      break;  // other control characters are ignored
  }
}

void ConsoleCursor::newLine() {
  putChar(13);
  putChar(10);
}

// The text goes out a window line at a time: what fits from the cursor on, then a
// new line whenever the right edge was reached. A cursor outside the window's columns
// (or a window without columns) takes one character at a time, as `putChar` would.
void ConsoleCursor::putText(std::string_view text) {
  while (!text.empty()) {
    const int width = window_.winRight - window_.winLeft + 1;
    const int column = window_.cursorColumn - window_.winLeft;
    if (width <= 0 || column < 0 || column >= width) {
      putPrintable(static_cast<uint8_t>(text.front()));
      text.remove_prefix(1);
      continue;
    }
    const int k = static_cast<int>(std::min<size_t>(text.size(), size_t(width - column)));
    for (int i = 0; i < k; ++i)
      screen_.putCell(static_cast<uint8_t>(text[i]), window_.textAttr, window_.cursorColumn + i,
                      window_.cursorRow);
    text.remove_prefix(k);
    if (column + k < width) {
      gotoXY(window_.cursorColumn + k, window_.cursorRow);
    } else {
      newLine();
    }
  }
}

// Scrolling moves the lines of the window, clipped to the screen, in the draw target.
void ConsoleCursor::scrollWindow(int direction) {
  const int left = std::max<int>(window_.winLeft, 0);
  const int right = std::min<int>(window_.winRight, kScreenColumns - 1);
  const int top = std::max<int>(window_.winTop, 0);
  const int bottom = std::min<int>(window_.winBottom, kScreenRows - 1);
  if (left > right || top > bottom) return;
  ScreenCells& cells = screen_.targetCells();
  auto moveRow = [&](int from, int to) {
    std::copy_n(&cells[cellIndex(left, from)], right - left + 1, &cells[cellIndex(left, to)]);
  };
  if (direction > 0) {
    for (int row = top; row < bottom; ++row) moveRow(row + 1, row);
  } else {
    for (int row = bottom; row > top; --row) moveRow(row - 1, row);
  }
  const int incoming = direction > 0 ? bottom : top;
  std::fill_n(&cells[cellIndex(left, incoming)], right - left + 1, makeCell(' ', window_.textAttr));
}

}  // namespace tivelka

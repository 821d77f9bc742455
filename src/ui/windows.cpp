/*
 * Opens, decorates and closes windows on the console, and draws scroll bars and gauges. openWindow
 * puts the caller's state, the covered cells and the new window's state on the window stack, and
 * closeWindow takes them off in reverse. Drawing a shadow or a frame narrows the current window,
 * so the order is shadow, frame, title, clear. An open or push that finds no room is noted as a
 * refusal and still has to be matched by its close or pop.
 */
#include "ui/windows.h"

#include <algorithm>

namespace tivelka {

namespace {

constexpr uint8_t kArrowUp = 0x1E;
constexpr uint8_t kArrowDown = 0x1F;
constexpr uint8_t kArrowLeft = 0x11;
constexpr uint8_t kArrowRight = 0x10;
constexpr uint8_t kThumb = 0xFE;
constexpr uint8_t kTrack = 0xB1;
constexpr uint8_t kGaugeEmpty = 0xB0;

// The track cell of the thumb: position / total of the way along `length` cells. A
// position outside 0..total puts it off the track, and no thumb shows.
int64_t thumbIndex(int position, int total, int64_t length) {
  // The early return avoids a division by zero and serves tracks of one cell or none. Otherwise
  // position 50 of 100 on 11 cells gives 50 * 10 / 100 = 5, and position 100 gives 10, the last
  // cell. The product is 64-bit so that large positions do not overflow.
  if (total == 0 || length <= 1) return 0;
  return int64_t(position) * (length - 1) / total;
}

// Cell i of a bar or gauge lies at start + i along a line of `extent` screen cells;
// only the cells on the screen are visited.
template <typename Draw>
void forCellsOnScreen(int64_t start, int64_t count, int extent, Draw draw) {
  // With start -3, count 10 and extent 80, i runs from 3 to 9 and lands on cells 0 to 6. A count
  // of 0 or less visits nothing.
  const int64_t first = std::max<int64_t>(0, -start);
  const int64_t last = std::min<int64_t>(count, extent - start);  // one past
  for (int64_t i = first; i < last; ++i) draw(i, static_cast<int>(start + i));
}

}  // namespace

ScreenRect Windows::windowRect() const {
  const WindowState& window = console_.window();
  return {window.winLeft, window.winTop, window.winRight, window.winBottom};
}

// After false the caller still owes a popWindowState, which matches the refusal.
bool Windows::pushWindowState() {
  if (!stack_.refusalOutstanding() && stack_.pushState(console_.window())) return true;
  stack_.noteRefusal(console_.window());
  return false;
}

bool Windows::popWindowState() {
  if (stack_.refusalOutstanding()) {
    // Only the last outstanding refusal yields a state; the inner ones are counted off without
    // touching the console.
    if (std::optional<WindowState> before = stack_.matchRefusal()) console_.restoreWindow(*before);
    return true;
  }
  std::optional<WindowState> saved = stack_.popState();
  if (!saved) return false;
  console_.restoreWindow(*saved);
  return true;
}

bool Windows::openWindow(ScreenRect rect) {
  console_.drawDeferred();  // the cells saved are the cells shown
  const ScreenRect saved = clipToScreen(rect);
  // The room for all three entries is checked beforehand, so none of the pushes below can fail
  // halfway. A window of 48 by 11 cells needs 2 * 18 + 2 * 48 * 11 + 6 = 1098 bytes.
  const int needed =
      2 * WindowStack::kStateBytes +
      WindowStack::areaBytes(saved.empty() ? 0 : saved.width(), saved.empty() ? 0 : saved.height());
  if (stack_.refusalOutstanding() || !stack_.fits(needed)) {
    stack_.noteRefusal(console_.window());
    return false;
  }
  stack_.pushState(console_.window());
  console_.setWindow(rect.left, rect.top, rect.right, rect.bottom);
  stack_.pushArea(console_.targetCells(), saved);
  // Saved before drawShadow and drawFrame narrow the window; closeWindow needs the full rectangle
  // to know where the cells go.
  stack_.pushState(console_.window());
  console_.gotoXY(rect.left, rect.top);
  return true;
}

// States pushed while the window was open must be popped first, since the entry on top is taken
// for the window's own.
void Windows::closeWindow() {
  if (stack_.refusalOutstanding()) {
    // A refused window saved no cells, so matching the refusal is all there is to do.
    popWindowState();
    return;
  }
  if (!popWindowState()) return;
  if (stack_.topIsSavedArea()) {
    const ScreenRect area = clipToScreen(windowRect());
    stack_.popArea(console_.targetCells(), area.left, area.top);
  }
  popWindowState();
}

void Windows::drawShadow(TextAttr attr) {
  WindowState& window = console_.window();
  const int lastColumn = std::min<int>(window.winRight, kScreenColumns - 1);
  // For a window of 16-63 by 7-17 this shades columns 62-63 in rows 8-16, then columns 18-63 of
  // row 17. The window shrinks to 16-61 by 7-16, the rectangle drawFrame then uses.
  for (int row = window.winTop + 1; row < window.winBottom; ++row)
    for (int column = window.winRight - 1; column <= lastColumn; ++column)
      console_.paintAttr(column, row, 1, attr);
  const int first = window.winLeft + 2;
  if (lastColumn >= first)
    console_.paintAttr(first, window.winBottom, lastColumn - first + 1, attr);
  window.winRight -= 2;
  window.winBottom -= 1;
}

void Windows::drawFrame(FrameStyle style, TextAttr attr) {
  const FrameCharacters& frame = frameCharacters(style);
  const ScreenRect r = windowRect();
  console_.putCell(frame.topLeft, attr, r.left, r.top);
  console_.putCell(frame.topRight, attr, r.right, r.top);
  console_.putCell(frame.bottomLeft, attr, r.left, r.bottom);
  console_.putCell(frame.bottomRight, attr, r.right, r.bottom);
  for (int column = r.left + 1; column < r.right; ++column) {
    console_.putCell(frame.top, attr, column, r.top);
    console_.putCell(frame.bottom, attr, column, r.bottom);
  }
  for (int row = r.top + 1; row < r.bottom; ++row) {
    console_.putCell(frame.left, attr, r.left, row);
    console_.putCell(frame.right, attr, r.right, row);
  }
  // The window becomes the interior, so a second call would draw a frame inside the first.
  console_.setWindow(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
  console_.gotoXY(r.left + 1, r.top + 1);
}

void Windows::clearWindow() {
  const ScreenRect window = windowRect();
  const ScreenRect area = clipToScreen(window);
  const CellWord blank = makeCell(' ', console_.textAttr());
  // The fill writes straight into the cell array, so it must stay within the clipped area; a
  // window wholly off the screen is skipped.
  if (!area.empty()) {
    ScreenCells& cells = console_.targetCells();
    for (int row = area.top; row <= area.bottom; ++row)
      std::fill_n(&cells[cellIndex(area.left, row)], area.width(), blank);
  }
  console_.gotoXY(window.left, window.top);
}

void Windows::drawVScrollBar(ColorSet colors, int position, int total, int column, int topRow,
                             int bottomRow) {
  drawScrollBar(colors, position, total, column, topRow, bottomRow, true);
}

void Windows::drawHScrollBar(ColorSet colors, int position, int total, int leftColumn, int row,
                             int rightColumn) {
  drawScrollBar(colors, position, total, row, leftColumn, rightColumn, false);
}

// A bar from `first` to `last` along a column (vertical) or a row, at `across`.
void Windows::drawScrollBar(ColorSet colors, int position, int total, int across, int first,
                            int last, bool vertical) {
  auto put = [&](uint8_t character, TextAttr attr, int along) {
    if (vertical) {
      console_.putCell(character, attr, across, along);
    } else {
      console_.putCell(character, attr, along, across);
    }
  };
  // The arrows take both ends, and the track is what lies between: rows 2 to 14 leave 11 cells,
  // and a thumb index of 5 falls on row 3 + 5 = 8.
  const int64_t length = int64_t(last) - first - 1;
  const int64_t thumb = thumbIndex(position, total, length);
  put(vertical ? kArrowUp : kArrowLeft, colors[scrollBarArrows], first);
  forCellsOnScreen(int64_t(first) + 1, length, vertical ? kScreenRows : kScreenColumns,
                   [&](int64_t i, int along) {
                     put(i == thumb ? kThumb : kTrack, colors[i == thumb ? scrollBarArrows : scrollBarTrack], along);
                   });
  put(vertical ? kArrowDown : kArrowRight, colors[scrollBarArrows], last);
}

void Windows::drawGauge(ColorSet colors, int position, int total, int leftColumn, int row,
                        int rightColumn) {
  const int64_t length = int64_t(rightColumn) - leftColumn;
  // `filled` is the index of the last filled cell, so the first cell is filled even at position 0.
  // In columns 10 to 29, position 50 of 100 gives 50 * 19 / 100 = 9, which fills columns 10 to 19.
  const int64_t filled = total == 0 ? 0 : int64_t(position) * length / total;
  forCellsOnScreen(leftColumn, length + 1, kScreenColumns, [&](int64_t i, int column) {
    if (i <= filled) {
      console_.putCell(' ', colors[gaugeFilled], column, row);
    } else {
      console_.putCell(kGaugeEmpty, colors[gaugeEmpty], column, row);
    }
  });
}

bool Windows::openFramedWindow(const FramedWindow& look) {
  ScreenRect rect = look.rect;
  // The given rectangle then belongs to the frame alone; without this the shadow takes its two
  // columns and one row from inside.
  if (look.shadowOutside) rect = makeRect(rect.left, rect.top, rect.right + 2, rect.bottom + 1);
  const ScopedScreenUpdate update(*this);
  if (!openWindow(rect)) return false;  // nothing is drawn where nothing was saved
  // Hidden only after openWindow has saved the caller's state, so that closing brings the caller's
  // cursor back.
  if (look.hideCursor) console_.hideCursor();
  drawShadow(look.shadowAttr);
  frameTitleAndClear(look);
  return true;
}

void Windows::frameTitleAndClear(const FramedWindow& look) {
  drawFrame(look.frame, look.frameAttr);
  if (!look.title.empty()) {
    console_.setTextAttr(look.titleAttr);
    // drawFrame has made the interior the window, so row -1 is the frame's top line, which
    // clearWindow does not reach.
    console_.putTextAt(look.titleColumn, -1, look.title);
  }
  // clearWindow fills with the current attribute, so the body colour is set first; it also stays
  // set for the caller's text.
  console_.setTextAttr(look.bodyAttr);
  clearWindow();
}

void ScopedWindow::close() {
  if (closed_) return;
  // A second call must do nothing, as it would otherwise take the entries of the window around
  // this one off the stack.
  closed_ = true;
  const ScopedScreenUpdate update(windows_);
  windows_.closeWindow();
}

ScopedDrawTarget::~ScopedDrawTarget() {
  if (callerTarget_ == DrawTarget::screen) {
    console_.drawToScreen();
  } else {
    console_.drawToBackBuffer();
  }
}

}  // namespace tivelka

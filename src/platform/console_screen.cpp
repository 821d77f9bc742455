#include "platform/console_screen.h"

#include <algorithm>

#include "platform/console_cursor.h"

namespace tivelka {

ConsoleScreen::ConsoleScreen(ConsoleBackend& backend, ConsoleCursor& cursor)
    : backend_(backend), cursor_(cursor) {
  state_.screen.fill(kBlankCell);
  state_.backBuffer.fill(kBlankCell);
}

void ConsoleScreen::setVideoMode(int mode) {
  state_.videoMode = mode;
  state_.screen.fill(kBlankCell);
  state_.backBuffer.fill(kBlankCell);
  cursor_.gotoXY(0, 0);
  markScreenChanged();
}

// Presentation.

void ConsoleScreen::present() {
  if (screenDirty_) presentAt(backend_.nowMicroseconds());
}

void ConsoleScreen::presentAt(uint64_t now) {
  drawDeferred();
  backend_.present(state_.screen, cursor_.cursorView());
  screenDirty_ = false;
  bellRungThisFrame_ = false;
  nextPresentTime_ = now + kPresentIntervalMicroseconds;
}

void ConsoleScreen::copyDissolvePass(int pass) {
  const int first = pass * kDissolveCellsPerPass;
  for (int i = first; i < first + kDissolveCellsPerPass; ++i) {
    const int cell = state_.dissolveTable[i] / 2;
    if (cell < kScreenCells) state_.screen[cell] = state_.backBuffer[cell];
  }
}

// The timer counts from the start; each pass waits for the tick after the one the
// previous pass had, so a late pass is followed by passes that do not wait until the
// copy has caught up with the clock.
void ConsoleScreen::dissolveToScreen() {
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

// Cells.

// Counted in 64 bits, so that a far-off row or a huge count cannot wrap round onto
// the screen.
void ConsoleScreen::paintAttr(int column, int row, int count, TextAttr attr) {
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

// The frame that follows lets the next bell out.
void ConsoleScreen::consoleBell() {
  if (bellRungThisFrame_) return;
  backend_.bell();
  bellRungThisFrame_ = true;
  markScreenChanged();
}

}  // namespace tivelka

/*
 * Keeps window states and screen areas in one byte array, with used_ as the top. Pushes check the
 * room for a whole entry before writing, and pops read the fields in reverse order. The marker
 * above an area keeps a pop from taking the wrong kind of entry. Refused pushes are merely
 * counted, beside the bytes.
 */
#include "ui/window_stack.h"

#include <algorithm>

namespace tivelka {

uint16_t WindowStack::wordAt(int offset) const {
  if (offset < 0 || offset + 2 > used_) return 0;
  return static_cast<uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
}

// Six bytes is the smallest area entry: width, height and marker without cells.
bool WindowStack::topIsSavedArea() const {
  return used_ >= 6 && wordAt(used_ - 2) == kSavedAreaMarker;
}

// Does not check for room; the caller has to ask fits for the whole entry first.
void WindowStack::pushWord(uint16_t word) {
  bytes_[used_++] = static_cast<uint8_t>(word);
  bytes_[used_++] = static_cast<uint8_t>(word >> 8);
}

uint16_t WindowStack::popWord() {
  used_ -= 2;
  return static_cast<uint16_t>(bytes_[used_] | bytes_[used_ + 1] << 8);
}

// Eight words and two bytes make the 18 of kStateBytes. The flag goes last because 0 or 1 can
// never equal the marker's high byte, 0x12.
bool WindowStack::pushState(const WindowState& state) {
  if (!fits(kStateBytes)) return false;
  for (int16_t word : {state.winLeft, state.winTop, state.winRight, state.winBottom,
                       state.cursorColumn, state.cursorRow})
    pushWord(static_cast<uint16_t>(word));
  pushWord(state.cursorShapeStart);
  pushWord(state.cursorShapeEnd);
  bytes_[used_++] = state.textAttr;
  bytes_[used_++] = state.scrollAtBottom ? 1 : 0;
  return true;
}

std::optional<WindowState> WindowStack::popState() {
  if (used_ < kStateBytes || topIsSavedArea()) return std::nullopt;
  WindowState state;
  state.scrollAtBottom = bytes_[--used_] != 0;
  state.textAttr = bytes_[--used_];
  state.cursorShapeEnd = popWord();
  state.cursorShapeStart = popWord();
  for (int16_t* word : {&state.cursorRow, &state.cursorColumn, &state.winBottom, &state.winRight,
                        &state.winTop, &state.winLeft})
    *word = static_cast<int16_t>(popWord());
  return state;
}

// An area wholly off the screen is still saved, as six bytes with zero width and height, so its
// pop finds a match.
bool WindowStack::pushArea(const ScreenCells& cells, ScreenRect area) {
  area = clipToScreen(area);
  const int width = area.empty() ? 0 : area.width();
  const int height = area.empty() ? 0 : area.height();
  if (!fits(areaBytes(width, height))) return false;
  for (int row = area.top; row < area.top + height; ++row)
    for (int column = area.left; column < area.left + width; ++column)
      pushWord(cells[cellIndex(column, row)]);
  pushWord(static_cast<uint16_t>(width));
  pushWord(static_cast<uint16_t>(height));
  pushWord(kSavedAreaMarker);
  return true;
}

bool WindowStack::popArea(ScreenCells& cells, int left, int top) {
  if (!topIsSavedArea()) return false;
  const int height = wordAt(used_ - 4);
  const int width = wordAt(used_ - 6);
  // The entry's size follows from its own trailer: 3 by 2 cells take 18 bytes, so with 54 bytes
  // used it starts at 36.
  const int start = used_ - areaBytes(width, height);
  if (start < 0) return false;  // not an area this stack saved
  int offset = start;
  for (int row = top; row < top + height; ++row) {
    // The offset advances for skipped cells too, which keeps the visible ones aligned with their
    // saved words.
    for (int column = left; column < left + width; ++column, offset += 2) {
      if (column >= 0 && column < kScreenColumns && row >= 0 && row < kScreenRows)
        cells[cellIndex(column, row)] = wordAt(offset);
    }
  }
  used_ = start;
  return true;
}

void WindowStack::noteRefusal(const WindowState& current) {
  // Later refusals are nested inside the first, so its state is the one to return to.
  if (refusals_++ == 0) stateBeforeRefusal_ = current;
}

std::optional<WindowState> WindowStack::matchRefusal() {
  if (refusals_ == 0) return std::nullopt;
  // With two refusals the first match gives nothing and the second gives the state.
  if (--refusals_ > 0) return std::nullopt;
  return stateBeforeRefusal_;
}

}  // namespace tivelka

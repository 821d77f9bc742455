#pragma once
// The window stack: a fixed byte stack on which opening a window saves the caller's
// window state and the cells the window covers, so that closing it puts the screen
// back exactly as it was.
//
// Entries, from the bottom up, in nesting order:
// - a saved window state (kStateBytes bytes; see `pushState`);
// - a saved screen area: its cells row by row from the top, each row from left to
//   right, one 16-bit cell word each (character low, attribute high), then the
//   area's width and height (16 bits each), then the marker kSavedAreaMarker.
// Words are little-endian. A saved state never ends in the marker word, so the top of
// the stack tells the two apart.

#include <array>
#include <cstdint>
#include <optional>

#include "platform/console.h"
#include "base/screen_cells.h"
#include "ui/screen_rect.h"

namespace tivelka {

inline constexpr int kWindowStackBytes = 10240;
inline constexpr uint16_t kSavedAreaMarker = 0x1232;

class WindowStack {
 public:
  // Rectangle, cursor and shape as 16-bit words, then the attribute byte and the
  // scroll flag byte (0 or 1) on top.
  static constexpr int kStateBytes = 18;
  static constexpr int areaBytes(int width, int height) { return 2 * width * height + 6; }

  int usedBytes() const { return used_; }
  bool empty() const { return used_ == 0; }
  bool fits(int bytes) const { return bytes >= 0 && bytes <= kWindowStackBytes - used_; }
  // The 16-bit word that starts `offset` bytes from the bottom; 0 outside the stack.
  uint16_t wordAt(int offset) const;
  bool topIsSavedArea() const;

  // Each refuses (false, nothing changed) when the entry does not fit.
  bool pushState(const WindowState& state);
  // Saves the cells of `area` (on the screen; clip it first) from `cells`.
  bool pushArea(const ScreenCells& cells, ScreenRect area);

  // Takes the state on top; nothing when the stack is empty or an area is on top.
  std::optional<WindowState> popState();
  // Writes the area on top back into `cells` with its top-left cell at (left, top),
  // clipped to the screen, and removes it; false when no area is on top.
  bool popArea(ScreenCells& cells, int left, int top);

  // Entries that were refused for lack of room still have to be matched by their pop
  // or close. While any is outstanding every push is refused too, so the outstanding
  // ones are always the innermost. The state current at the first refusal comes back
  // when the last of them is matched.
  void noteRefusal(const WindowState& current);
  bool refusalOutstanding() const { return refusals_ > 0; }
  // Matches the innermost refusal; the state to restore once none is left.
  std::optional<WindowState> matchRefusal();

 private:
  void pushWord(uint16_t word);
  uint16_t popWord();

  std::array<uint8_t, kWindowStackBytes> bytes_{};
  int used_ = 0;
  int refusals_ = 0;
  WindowState stateBeforeRefusal_;
};

}  // namespace tivelka

#pragma once
// Rectangles of screen cells: inclusive absolute corners.

#include <algorithm>
#include <cstdint>

#include "base/screen_cells.h"

namespace tivelka {

struct ScreenRect {
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;

  constexpr int width() const { return right - left + 1; }
  constexpr int height() const { return bottom - top + 1; }
  constexpr bool empty() const { return right < left || bottom < top; }

  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

constexpr ScreenRect makeRect(int left, int top, int right, int bottom) {
  return {static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
          static_cast<int16_t>(bottom)};
}

// A rectangle of the given size in the middle of the screen; an odd cell left over
// goes to the right or bottom.
constexpr ScreenRect centredRect(int width, int height) {
  const int left = (kScreenColumns - width) / 2;
  const int top = (kScreenRows - height) / 2;
  return makeRect(left, top, left + width - 1, top + height - 1);
}

constexpr ScreenRect rectFromSize(int left, int top, int width, int height) {
  return makeRect(left, top, left + width - 1, top + height - 1);
}

// One cell larger on every side: the frame around an interior.
constexpr ScreenRect growRect(ScreenRect rect) {
  return makeRect(rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1);
}

// The part of a rectangle that is on the screen; empty when none is.
constexpr ScreenRect clipToScreen(ScreenRect rect) {
  return makeRect(std::max<int>(rect.left, 0), std::max<int>(rect.top, 0),
                  std::min<int>(rect.right, kScreenColumns - 1),
                  std::min<int>(rect.bottom, kScreenRows - 1));
}

}  // namespace tivelka

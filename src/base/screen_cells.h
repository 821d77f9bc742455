#pragma once
// The PC colour text screen as cells: 80 columns by 25 rows, each a code page 866
// character and a text attribute.

#include <array>
#include <cstdint>

namespace tivelka {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCells = kScreenColumns * kScreenRows;

// Background x 16 + foreground; bit 7 is a bright background, never blinking.
using TextAttr = uint8_t;

// One cell: the character in the low byte, the attribute in the high byte.
using CellWord = uint16_t;

constexpr CellWord makeCell(uint8_t character, TextAttr attr) {
  return static_cast<CellWord>(attr << 8 | character);
}
constexpr uint8_t cellCharacter(CellWord cell) { return cell & 0xFF; }
constexpr TextAttr cellAttr(CellWord cell) { return cell >> 8; }

using ScreenCells = std::array<CellWord, kScreenCells>;

constexpr int cellIndex(int column, int row) { return row * kScreenColumns + column; }
constexpr bool onScreen(int column, int row) {
  return column >= 0 && column < kScreenColumns && row >= 0 && row < kScreenRows;
}

}  // namespace tivelka

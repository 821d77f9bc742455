#include "screens/machine/display_board.h"

#include <string>

#include "base/cp866.h"
#include "translate/number_notation.h"

namespace tivelka {
namespace {

constexpr int kTitleColumn = 2;
constexpr int kValueColumn = 2;  // integers, reals and hexadecimal words

// A line's text, and the interior column it starts in.
struct LineLayout {
  std::string text;
  int column;
};

LineLayout lineLayout(const BoardLine& line) {
  switch (line.operation) {
    case boardInteger: return {formatInteger(line.accumulator) + ' ', kValueColumn};
    case boardReal: return {formatReal(line.accumulator) + ' ', kValueColumn};
    case boardHex: return {formatHexWord(line.accumulator), kValueColumn};
    case boardBinary: return {formatBinary(line.accumulator), 0};
    case boardClear: break;  // a blank line
  }
  return {"", 0};
}

// The characters of a line, one for each interior column: blanks, and the text from
// its column on, cut at the board's edge.
using BoardLineText = std::array<uint8_t, kBoardColumns>;

BoardLineText boardLineText(const BoardLine& line) {
  BoardLineText cells;
  cells.fill(' ');
  const LineLayout layout = lineLayout(line);
  for (std::size_t at = 0; at < layout.text.size() && layout.column + at < cells.size(); ++at)
    cells[layout.column + at] = static_cast<uint8_t>(layout.text[at]);
  return cells;
}

}  // namespace

BoardBefore DisplayBoard::before(BoardOperation operation) const {
  BoardBefore before;
  const int rows = operation == boardClear ? kBoardRows : 1;
  for (int row = 0; row < rows; ++row) before.lines.push_back(line(row));
  return before;
}

void DisplayBoard::takeBack(const BoardBefore& before) {
  if (before.lines.size() == lines_.size()) {
    top_ = 0;
    for (int row = 0; row < kBoardRows; ++row) lines_[row] = before.lines[row];
    return;
  }
  if (!before.changed()) return;
  // The bottom line's place in the ring is the lost top line's again.
  top_ = top_ == 0 ? kBoardRows - 1 : top_ - 1;
  lines_[top_] = before.lines.front();
}

void DisplayBoard::clear() {
  for (BoardLine& line : lines_) line = {};
}

void drawDisplayBoard(Windows& windows) {
  Console& console = windows.console();
  const ScopedWindowState saved(windows);
  console.setWindow(kDisplayBoardFrame.left, kDisplayBoardFrame.top, kDisplayBoardFrame.right,
                    kDisplayBoardFrame.bottom);
  windows.frameTitleAndClear({.frameAttr = DisplayBoardColors[boardFrame],
                              .titleAttr = DisplayBoardColors[boardTitle],
                              .bodyAttr = DisplayBoardColors[boardText],
                              .title = " Табло "_cp866,
                              .titleColumn = kTitleColumn});
}

// Cell by cell, so that a line that fills the board's width moves no cursor on.
void drawBoardLines(Console& console, const DisplayBoard& board) {
  const TextAttr attr = DisplayBoardColors[boardText];
  for (int row = 0; row < kBoardRows; ++row) {
    const BoardLineText text = boardLineText(board.line(row));
    for (int column = 0; column < kBoardColumns; ++column)
      console.putCell(text[column], attr, kDisplayBoardInterior.left + column,
                      kDisplayBoardInterior.top + row);
  }
}

}  // namespace tivelka

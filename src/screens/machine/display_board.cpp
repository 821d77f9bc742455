/*
 * Draws the board's frame and puts output lines into its interior in two ways. boardOutput scrolls
 * the screen and writes the new line at once, while BoardLines notes the outputs in a ring and
 * writes the rows when draw is called. Both build a line's cells with boardRowCells, so it looks
 * the same either way. BoardLines copies the interior when it is made, so the board must be on the
 * screen by then.
 */
#include "screens/machine/display_board.h"

#include <string>

#include "base/cp866.h"
#include "translate/number_notation.h"

namespace tivelka {
namespace {

constexpr int kTitleColumn = 2;
constexpr int kValueColumn = 2;  // integers, reals and hexadecimal words

// The line's text, and the interior column it starts in.
struct BoardLine {
  std::string text;
  int column;
};

BoardLine boardLine(BoardOperation operation, uint16_t accumulator) {
  switch (operation) {
    case boardInteger: return {formatInteger(accumulator) + ' ', kValueColumn};
    case boardReal: return {formatReal(accumulator) + ' ', kValueColumn};
    case boardHex: return {formatHexWord(accumulator), kValueColumn};
    case boardBinary: return {formatBinary(accumulator), 0};
    case boardClear: break;
  }
  // boardClear, or a value outside the enumeration, gives an empty text, which boardRowCells turns
  // into a blank row.
  return {"", 0};
}

}  // namespace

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

namespace {

// The interior's cells of one board line: blanks in the board's colours, the text from
// its column on, cut at the board's edge.
using BoardRowCells = std::array<uint8_t, kDisplayBoardInterior.right - kDisplayBoardInterior.left + 1>;

BoardRowCells boardRowCells(BoardOperation operation, uint16_t accumulator) {
  BoardRowCells cells;
  cells.fill(' ');
  const BoardLine line = boardLine(operation, accumulator);
  // The interior is 12 cells wide (67 to 78), so a text from column 2 keeps at most 10 characters
  // and one from column 0 at most 12; the rest is dropped, not wrapped.
  for (std::size_t at = 0; at < line.text.size() && line.column + at < cells.size(); ++at)
    cells[line.column + at] = static_cast<uint8_t>(line.text[at]);
  return cells;
}

}  // namespace

void boardOutput(Windows& windows, BoardOperation operation, uint16_t accumulator) {
  Console& console = windows.console();
  const ScopedWindowState saved(windows);
  console.setWindow(kDisplayBoardInterior.left, kDisplayBoardInterior.top,
                    kDisplayBoardInterior.right, kDisplayBoardInterior.bottom);
  const TextAttr attr = DisplayBoardColors[boardText];
  console.setTextAttr(attr);
  console.scrollWindowUp();
  if (operation == boardClear) {
    windows.clearWindow();
  } else {
    // Cell by cell: a line that fills the board's width must not move the cursor on
    // and scroll the board a second time.
    const BoardRowCells cells = boardRowCells(operation, accumulator);
    for (std::size_t at = 0; at < cells.size(); ++at)
      console.putCell(cells[at], attr, kDisplayBoardInterior.left + static_cast<int>(at),
                      kDisplayBoardInterior.bottom);
  }
}

BoardLines::BoardLines(const Console& console) {
  for (int row = 0; row < kRows; ++row) {
    // A slot's index stops matching its screen row once top_ moves, so the line keeps its own row.
    // After 3 outputs slot 3 is drawn at row 0 but still takes its cells from row 3 of before_.
    lines_[row].rowBefore = static_cast<uint8_t>(row);
    for (int column = 0; column < kColumns; ++column)
      before_[row * kColumns + column] = console.cellAt(kDisplayBoardInterior.left + column,
                                                        kDisplayBoardInterior.top + row);
  }
}

void BoardLines::output(BoardOperation operation, uint16_t accumulator) {
  pending_ = true;
  if (operation == boardClear) {
    // top_ can stay where it is: with every line blank, any slot serves as the top.
    for (Line& line : lines_) line.shows = Shows::blank;
    return;
  }
  // The top line scrolls out; the new bottom line takes its place in the ring.
  Line& bottom = lines_[top_];
  // With 21 rows, the first output fills slot 0 and moves top_ to 1; draw then finds that slot at
  // row 20, the bottom, as (1 + 20) % 21 is 0.
  top_ = (top_ + 1) % kRows;
  // Formatting waits for draw, so a line that scrolls out before the next draw is never formatted.
  bottom = {Shows::output, 0, operation, accumulator};
}

void BoardLines::draw(Console& console) {
  pending_ = false;
  const TextAttr attr = DisplayBoardColors[boardText];
  for (int row = 0; row < kRows; ++row) {
    const Line& line = lines_[(top_ + row) % kRows];
    const int screenRow = kDisplayBoardInterior.top + row;
    if (line.shows == Shows::before) {
      for (int column = 0; column < kColumns; ++column) {
        const CellWord cell = before_[line.rowBefore * kColumns + column];
        console.putCell(cellCharacter(cell), cellAttr(cell), kDisplayBoardInterior.left + column,
                        screenRow);
      }
      continue;
    }
    BoardRowCells cells;
    cells.fill(' ');
    if (line.shows == Shows::output) cells = boardRowCells(line.operation, line.accumulator);
    for (int column = 0; column < kColumns; ++column)
      console.putCell(cells[column], attr, kDisplayBoardInterior.left + column, screenRow);
  }
}

}  // namespace tivelka

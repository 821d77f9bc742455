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
    const BoardLine line = boardLine(operation, accumulator);
    int column = kDisplayBoardInterior.left + line.column;
    for (char byte : line.text) {
      if (column > kDisplayBoardInterior.right) break;
      console.putCell(static_cast<uint8_t>(byte), attr, column++, kDisplayBoardInterior.bottom);
    }
  }
}

}  // namespace tivelka

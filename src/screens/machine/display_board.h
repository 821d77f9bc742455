#pragma once
// The display board: the machine's output window on the right of the main screen,
// (66,1)-(79,23) with a 12 by 21 interior. Each output instruction scrolls it up one
// line and writes the accumulator on the bottom line; clearing empties it.
//
// `DisplayBoard` is the one record of what the board shows: the run's record owns it
// for the whole session, the output instructions change it, the run's drawer writes
// it into the screen, and taking a step back puts back what the step changed. Nothing
// reads the board back from the screen.

#include <array>
#include <cstdint>
#include <vector>

#include "machine/machine_hooks.h"
#include "platform/console.h"
#include "ui/windows.h"

namespace tivelka {

inline constexpr ScreenRect kDisplayBoardFrame = makeRect(66, 1, 79, 23);
inline constexpr ScreenRect kDisplayBoardInterior = makeRect(67, 2, 78, 22);
inline constexpr int kBoardRows = kDisplayBoardInterior.bottom - kDisplayBoardInterior.top + 1;
inline constexpr int kBoardColumns = kDisplayBoardInterior.right - kDisplayBoardInterior.left + 1;

// One line of the board: what an output instruction wrote there, or a blank line
// (`boardClear`, which writes no line of its own).
struct BoardLine {
  BoardOperation operation = boardClear;
  uint16_t accumulator = 0;

  friend bool operator==(const BoardLine&, const BoardLine&) = default;
};

// What one output instruction changes, kept so that it can be taken back: the line
// that it scrolls off the top, or all the lines when it clears the board.
struct BoardBefore {
  std::vector<BoardLine> lines;
  bool changed() const { return !lines.empty(); }
};

// The 21 lines, as a ring, so that an output costs the same whatever the board holds;
// every line starts blank, as the empty board is drawn.
class DisplayBoard {
 public:
  // IPRT, RPRT, HPRT and BPRT scroll the board up by one line and write the bottom
  // one; CLT blanks every line.
  void output(BoardOperation operation, uint16_t accumulator) {
    if (operation == boardClear) {
      clear();
      return;
    }
    // The top line scrolls out; the new bottom line takes its place in the ring.
    lines_[top_] = {operation, accumulator};
    if (++top_ == kBoardRows) top_ = 0;
  }
  // Row 0 is the top line, row 20 the bottom one.
  const BoardLine& line(int row) const {
    const int at = top_ + row;
    return lines_[at < kBoardRows ? at : at - kBoardRows];
  }

  // What `output(operation, ...)` is about to change.
  BoardBefore before(BoardOperation operation) const;
  // Undoes the output that `before` was taken for, the last one made.
  void takeBack(const BoardBefore& before);

 private:
  void clear();

  std::array<BoardLine, kBoardRows> lines_{};
  int top_ = 0;  // the ring's index of the top line
};

// The empty board with its frame and title.
void drawDisplayBoard(Windows& windows);
// Writes the board's lines into the interior. The current window, attribute and
// cursor are left as they were.
void drawBoardLines(Console& console, const DisplayBoard& board);

}  // namespace tivelka

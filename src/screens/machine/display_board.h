#pragma once
// The display board: the machine's output window on the right of the main screen,
// (66,1)-(79,23) with a 12 by 21 interior. Each output instruction scrolls it up one
// line and writes the accumulator on the bottom line; clearing empties it. Its
// content lives only on the screen.

#include <array>
#include <cstdint>

#include "machine/machine_hooks.h"
#include "ui/windows.h"

namespace tivelka {

inline constexpr ScreenRect kDisplayBoardFrame = makeRect(66, 1, 79, 23);
inline constexpr ScreenRect kDisplayBoardInterior = makeRect(67, 2, 78, 22);

// The empty board with its frame and title.
void drawDisplayBoard(Windows& windows);

// One output instruction's effect on the board. The current window, attribute and
// cursor are left as they were.
void boardOutput(Windows& windows, BoardOperation operation, uint16_t accumulator);

// The board during a run, for runs that output far more often than a terminal shows
// frames: the 21 lines are kept as a ring of what each shows (the cells the board had
// when the run began, a blank line, or an output instruction's line) and written into
// the screen only when `draw` is asked, each line formatted only then. The cells
// written are those that `boardOutput` at every instruction would have left.
class BoardLines {
 public:
  // The board's lines as the screen shows them now.
  explicit BoardLines(const Console& console);

  void output(BoardOperation operation, uint16_t accumulator);
  // Whether lines were output since the board was last drawn.
  bool pending() const { return pending_; }
  void draw(Console& console);

 private:
  static constexpr int kRows = kDisplayBoardInterior.bottom - kDisplayBoardInterior.top + 1;
  static constexpr int kColumns = kDisplayBoardInterior.right - kDisplayBoardInterior.left + 1;
  enum class Shows : uint8_t { before, blank, output };
  struct Line {
    Shows shows = Shows::before;
    uint8_t rowBefore = 0;  // for `before`: the row it had when the run began
    BoardOperation operation = boardClear;
    uint16_t accumulator = 0;
  };

  std::array<Line, kRows> lines_{};
  int top_ = 0;  // the ring's index of the top line
  bool pending_ = false;
  std::array<CellWord, kRows * kColumns> before_{};
};

}  // namespace tivelka

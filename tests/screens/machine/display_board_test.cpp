/*
 * Checks the display board both as drawn on the screen and as a model that can be rolled back. The
 * fixture sends each output to the board and redraws its lines, and the tests then read text and
 * colors back from the screen cells. New lines enter at the bottom, interior row 20, and push the
 * older ones up. The last test leaves the screen out: it saves a record before each output and
 * hands the records back in reverse order.
 */
#include "screens/machine/display_board.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/screen_fixture.h"
#include "support/screen_text.h"

namespace tivelka {
namespace {

using test::rowAttrs;
using test::rowText;

struct DisplayBoardTest : ::testing::Test, test::ScreenFixture {
  void SetUp() override {
    // A filler that the board does not use, so that drawing outside the frame would show up as a
    // missing x.
    console.state().screen.fill(makeCell('x', 0x1E));
    drawDisplayBoard(windows);
  }
  // The board's interior row (0-20) as text.
  std::string line(int row) const { return rowText(screen(), 2 + row, 67, 12); }
  void output(BoardOperation operation, uint16_t accumulator) {
    board.output(operation, accumulator);
    drawBoardLines(console, board);
  }
  DisplayBoard board;
};

TEST_F(DisplayBoardTest, TheEmptyBoardHasItsFrameTitleAndColors) {
  EXPECT_EQ(rowText(screen(), 1, 65, 15), "x╔══ Табло ═══╗");
  // The runs follow the title row: three frame characters, the seven of the title with its blanks,
  // then four of frame.
  EXPECT_EQ(rowAttrs(screen(), 1, 65, 15), "1Ex1 84x3 8Ex7 84x4");
  for (int row = 2; row <= 22; ++row) {
    EXPECT_EQ(rowText(screen(), row, 66, 14), "║            ║");
    EXPECT_EQ(rowAttrs(screen(), row, 66, 14), "84x1 87x12 84x1");
  }
  EXPECT_EQ(rowText(screen(), 23, 65, 15), "x╚════════════╝");
  EXPECT_EQ(rowText(screen(), 24, 60, 20), std::string(20, 'x'));
}

TEST_F(DisplayBoardTest, EachOutputScrollsOnceAndWritesTheBottomLine) {
  struct Case {
    BoardOperation operation;
    uint16_t accumulator;
    const char* line;
  };
  // The top one of the 12 bits is the sign and the rest the magnitude: 87Fh is minus 7Fh, -127,
  // and 800h is -0. As a real, 87Fh has 7 above its low digit F, 1111b, which is minus 7: -7e-7.
  // Bits above the twelfth are ignored, so FC43h shows as C43 and F005h as 5.
  const Case cases[] = {
      {boardInteger, 0x87F, "  -127      "}, {boardInteger, 0xFFF, "  -2047     "},
      {boardInteger, 0x800, "  -0        "},
      {boardReal, 0x87F, "  -7e-7     "},   {boardReal, 0x80D, "  -0e-5     "},
      {boardHex, 0xFC43, "  C43       "},   {boardBinary, 0x000, "000000000000"},
      {boardBinary, 0xFFF, "111111111111"}, {boardInteger, 0xF005, "  5         "},
  };
  // Drawing the lines must leave the console's window as it was; this is compared after each
  // output.
  const WindowState before = console.window();
  int shown = 0;
  for (const Case& c : cases) {
    output(c.operation, c.accumulator);
    ++shown;
    EXPECT_EQ(line(20), c.line);
    // After the third output, back = 2 looks at row 18 and expects case 0. Nine cases fit in 21
    // rows, so none has scrolled off.
    for (int back = 1; back < shown; ++back)
      EXPECT_EQ(line(20 - back), cases[shown - 1 - back].line) << "one scroll per output";
    EXPECT_EQ(console.window(), before);
  }
  EXPECT_EQ(rowAttrs(screen(), 22, 66, 14), "84x1 87x12 84x1");
}

TEST_F(DisplayBoardTest, TheBoardKeepsTheLast21LinesAndClearingEmptiesIt) {
  // With 22 values for 21 rows, the 1 is lost and 2 is on top.
  for (uint16_t value = 1; value <= 22; ++value) output(boardInteger, value);
  EXPECT_EQ(line(0), "  2         ");
  EXPECT_EQ(line(20), "  22        ");
  output(boardClear, 0);
  output(boardInteger, 0xFFF);
  for (int row = 0; row < 20; ++row) EXPECT_EQ(line(row), std::string(12, ' '));
  EXPECT_EQ(line(20), "  -2047     ");
  EXPECT_EQ(rowText(screen(), 1, 65, 15), "x╔══ Табло ═══╗");
}

using Lines = std::array<BoardLine, kBoardRows>;

// Reads the lines by row, top to bottom, so boards compare equal by what they show, wherever the
// ring happens to start.
Lines linesOf(const DisplayBoard& board) {
  Lines lines;
  for (int row = 0; row < kBoardRows; ++row) lines[row] = board.line(row);
  return lines;
}

// Stepping back takes the outputs back one by one, the last first: each must leave
// the lines as they were before it, also where the ring has gone round and across
// clearings.
TEST(DisplayBoardModel, OutputsTakenBackInTurnLeaveEachEarlierBoard) {
  std::vector<std::pair<BoardOperation, uint16_t>> outputs;
  const BoardOperation printing[] = {boardInteger, boardReal, boardHex, boardBinary};
  // Thirty lines take the ring past its 21 rows, and neighboring lines differ in operation as well
  // as value.
  for (uint16_t value = 1; value <= 30; ++value) outputs.push_back({printing[value % 4], value});
  outputs.push_back({boardClear, 0});
  for (uint16_t value = 31; value <= 33; ++value) outputs.push_back({boardInteger, value});
  outputs.push_back({boardClear, 0});
  // A second clearing in a row, of a board already empty: taking it back must give the empty
  // board, not the lines from before the first.
  outputs.push_back({boardClear, 0});
  outputs.push_back({boardBinary, 0xFFF});

  DisplayBoard board;
  std::vector<Lines> boards;
  std::vector<BoardBefore> befores;
  for (auto [operation, accumulator] : outputs) {
    boards.push_back(linesOf(board));
    // Must come before the output, while what that output will push off or clear is still there.
    befores.push_back(board.before(operation));
    board.output(operation, accumulator);
  }
  EXPECT_EQ(board.line(20), (BoardLine{boardBinary, 0xFFF}));
  EXPECT_EQ(board.line(19), BoardLine{}) << "blank since the clearing";
  // Tests i before decrementing it, so the unsigned index gets down to 0 without wrapping. The
  // order matters: each record fits the board as it was right after its own output.
  for (std::size_t i = outputs.size(); i-- > 0;) {
    board.takeBack(befores[i]);
    ASSERT_EQ(linesOf(board), boards[i]) << "output " << i;
  }
}

}  // namespace
}  // namespace tivelka

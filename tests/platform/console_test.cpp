/*
 * Drives a Console against a scripted headless backend with a simulated clock, and checks the
 * cells, cursor, frames and keys that result. Two pictures matter: screen() changes as soon as the
 * console draws, while backend.screen() holds the last frame presented, so a test of visible
 * output needs a present(), a key call or a dissolve in between. After setClockStep(0) time moves
 * through advanceClock() and sleeps alone, which lets the tests demand exact times. The teletype
 * cases share one table; the dissolve tests add backends that log, delay or oversleep frames.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/cp866.h"
#include "platform/headless_backend.h"
#include "support/screen_fixture.h"
#include "support/screen_text.h"

namespace tivelka {
namespace {

using test::rowAttrs;
using test::rowText;
using test::screenText;

struct ConsoleTest : ::testing::Test, test::ScreenFixture {
  // Fills every row with its own letter so that moved lines can be told apart.
  void fillRowsWithLetters() {
    for (int row = 0; row < kScreenRows; ++row)
      for (int column = 0; column < kScreenColumns; ++column)
        console.putCell(static_cast<uint8_t>('A' + row), 0x07, column, row);
  }
};

// One teletype run: a window, a starting cursor, the output and what must hold afterwards.
// Positions are zero-based screen coordinates and the window edges are inclusive, so left 10 and
// right 19 make ten columns. The table fills the members by position, so their order matters.
struct TeletypeCase {
  // Also becomes the gtest name suffix, so it must be unique in the table and hold just letters
  // and digits.
  const char* name;
  int left, top, right, bottom;
  bool scroll;
  int column, row;  // cursor before
  std::string output;
  bool asText;  // putText, else putChar for each byte
  int endColumn, endRow;
  int checkRow;
  std::string rowAfter;  // the window columns of `checkRow` afterwards
};

void PrintTo(const TeletypeCase& c, std::ostream* out) { *out << c.name; }

class TeletypeTest : public ConsoleTest, public ::testing::WithParamInterface<TeletypeCase> {};

TEST_P(TeletypeTest, WritesAndMovesTheCursor) {
  const TeletypeCase& c = GetParam();
  fillRowsWithLetters();
  console.setWindow(c.left, c.top, c.right, c.bottom);
  console.window().scrollAtBottom = c.scroll;
  console.setTextAttr(0x1E);
  console.gotoXY(c.column, c.row);
  if (c.asText) {
    console.putText(c.output);
  } else {
    // putChar acts on control codes, while putText draws them as glyphs. The cast keeps bytes from
    // 80h up within 0 to 255 where char is signed.
    for (char byte : c.output) console.putChar(static_cast<uint8_t>(byte));
  }
  EXPECT_EQ(console.cursorColumn(), c.endColumn);
  EXPECT_EQ(console.cursorRow(), c.endRow);
  EXPECT_EQ(rowText(screen(), c.checkRow, c.left, c.right - c.left + 1), c.rowAfter);
}

const std::string k80(80, 'x');

// TextWrapsInWholeLines, traced: in a window five columns wide, starting at column 13, "ab" ends
// row 5, "cdefg" fills row 6, "hijkl" row 7, and "m" leaves the cursor at 11,8. Writing into the
// right edge wraps at once, as TextEndsAtRightEdge shows by ending at 10,7. With scrolling off,
// leaving the bottom or top goes round to the other end and moves no text. With it on, the cursor
// keeps to the edge row and the text moves: J from row 9 to 8, or F from row 5 to 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, TeletypeTest,
    ::testing::Values(
        TeletypeCase{"FullRowWrapsToNextLine", 0, 0, 79, 24, false, 0, 3, k80, true, 0, 4, 3, k80},
        TeletypeCase{"FullRowByCharacters", 0, 0, 79, 24, false, 0, 3, k80, false, 0, 4, 3, k80},
        TeletypeCase{"TextInsideRow", 10, 5, 19, 9, false, 12, 6, "abc", true, 15, 6, 6, "GGabcGGGGG"},
        TeletypeCase{"TextEndsAtRightEdge", 10, 5, 19, 9, false, 17, 6, "abc", true, 10, 7, 6, "GGGGGGGabc"},
        TeletypeCase{"TextWrapsInWholeLines", 10, 5, 14, 9, false, 13, 5, "abcdefghijklm", true, 11, 8, 7, "hijkl"},
        TeletypeCase{"TextDoesNotInterpretControls", 10, 5, 19, 9, false, 10, 6, "a\r\nb", true, 14, 6, 6, "a\u266a\u25d9bGGGGGG"},
        TeletypeCase{"TabAndFormFeedDoNothing", 10, 5, 19, 9, false, 12, 6, "\t\x0c", false, 12, 6, 6, "GGGGGGGGGG"},
        TeletypeCase{"CarriageReturnToWindowLeft", 10, 5, 19, 9, false, 15, 6, "\r", false, 10, 6, 6, "GGGGGGGGGG"},
        TeletypeCase{"LineFeedAtBottomWrapsToTop", 10, 5, 19, 9, false, 13, 9, "\n", false, 13, 5, 9, "JJJJJJJJJJ"},
        TeletypeCase{"LineFeedAtBottomScrolls", 10, 5, 19, 9, true, 13, 9, "\n", false, 13, 9, 8, "JJJJJJJJJJ"},
        TeletypeCase{"BackspaceMovesLeft", 10, 5, 19, 9, false, 13, 6, "\b", false, 12, 6, 6, "GGGGGGGGGG"},
        TeletypeCase{"BackspaceAtLeftEdgeGoesUp", 10, 5, 19, 9, false, 10, 7, "\b", false, 19, 6, 7, "HHHHHHHHHH"},
        TeletypeCase{"BackspaceAtTopWrapsToBottom", 10, 5, 19, 9, false, 10, 5, "\b", false, 19, 9, 5, "FFFFFFFFFF"},
        TeletypeCase{"BackspaceAtTopScrollsDown", 10, 5, 19, 9, true, 10, 5, "\b", false, 19, 5, 6, "FFFFFFFFFF"},
        TeletypeCase{"LastCellWithScrollingOff", 0, 0, 79, 24, false, 79, 24, "z", false, 0, 0, 24, "Y" + std::string(78, 'Y') + "z"}),
    [](const auto& info) { return std::string(info.param.name); });

// The window covers columns 2 to 5 of rows 1 to 3, so the letters in columns 0, 1, 6 and 7 must
// stay while the four between them move.
TEST_F(ConsoleTest, ScrollingMovesOnlyTheWindowAndBlanksTheIncomingLine) {
  fillRowsWithLetters();
  console.setWindow(2, 1, 5, 3);
  console.setTextAttr(0x4F);
  console.scrollWindowUp();
  EXPECT_EQ(rowText(screen(), 1, 0, 8), "BBCCCCBB");
  EXPECT_EQ(rowText(screen(), 3, 0, 8), "DD    DD");
  // The incoming line takes the current text attribute 4F, not the 07 of the cells it replaces.
  EXPECT_EQ(rowAttrs(screen(), 3, 0, 8), "07x2 4Fx4 07x2");
  EXPECT_EQ(rowText(screen(), 4, 0, 8), "EEEEEEEE");
  console.scrollWindowDown();
  EXPECT_EQ(rowText(screen(), 1, 0, 8), "BB    BB");
  EXPECT_EQ(rowText(screen(), 2, 0, 8), "CCCCCCCC");
  EXPECT_EQ(rowText(screen(), 0, 0, 8), "AAAAAAAA");
}

// Window coordinates start at 0 and are added to the window's corner: 11 + 2 = 13 and 6 - 1 = 5.
// The result is not clipped to the window, so a title can go onto its frame.
TEST_F(ConsoleTest, WinGotoXYAddressesTheFrameRowAboveTheWindow) {
  console.setWindow(11, 6, 40, 12);
  console.winGotoXY(2, -1);
  EXPECT_EQ(console.cursorColumn(), 13);
  EXPECT_EQ(console.cursorRow(), 5);
  console.putText(" Title "_cp866);
  EXPECT_EQ(rowText(screen(), 5, 13, 7), " Title ");
  EXPECT_EQ(console.cursorColumn(), 20);
}

TEST_F(ConsoleTest, WritesOutsideTheScreenAreDroppedButTheCursorMoves) {
  fillRowsWithLetters();
  const ScreenCells before = screen();
  console.setWindow(-5, -2, 100, 30);
  console.gotoXY(-3, -1);
  // The last three characters fall in columns 0 to 2, but row -1 does not exist, so nothing may be
  // drawn; the cursor still goes from -3 to 3.
  console.putText("abcdef");
  EXPECT_EQ(console.cursorColumn(), 3);
  EXPECT_EQ(console.cursorRow(), -1);
  console.putCell('x', 0x70, 80, 0);
  console.putCell('x', 0x70, -1, 1);
  console.putCell('x', 0x70, 0, 25);
  console.paintAttr(85, 0, 10, 0x70);
  console.paintAttr(0, 30, 10, 0x70);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(console.cellAt(-1, 0), makeCell(' ', 0x07));
  // Positions are clamped to the signed 16-bit range; cutting them to their low 16 bits would turn
  // 100000 into -31072.
  console.gotoXY(100000, -100000);
  EXPECT_EQ(console.cursorColumn(), 32767);
  EXPECT_EQ(console.cursorRow(), -32768);
  console.setWindow(10, 5, 20, 9);
  // The window's left edge, 10, plus the largest int does not fit in an int, so this addition must
  // saturate too.
  console.winGotoXY(std::numeric_limits<int>::max(), std::numeric_limits<int>::min());
  EXPECT_EQ(console.cursorColumn(), 32767);
  EXPECT_EQ(console.cursorRow(), -32768);
}

TEST_F(ConsoleTest, PaintAttrRunsIntoTheFollowingRowsAndKeepsCharacters) {
  fillRowsWithLetters();
  console.paintAttr(78, 2, 4, 0x1F);
  EXPECT_EQ(rowAttrs(screen(), 2), "07x78 1Fx2");
  EXPECT_EQ(rowAttrs(screen(), 3), "1Fx2 07x78");
  EXPECT_EQ(rowText(screen(), 3, 0, 2), "DD");
  console.paintAttr(-2, 0, 3, 0x2F);  // the two cells left of the screen are not there
  EXPECT_EQ(rowAttrs(screen(), 0, 0, 2), "2Fx1 07x1");
  console.paintAttr(70, 24, 100, 0x30);  // stops at the end of the screen
  EXPECT_EQ(rowAttrs(screen(), 24), "07x70 30x10");
  console.paintAttr(75, 24, std::numeric_limits<int>::max(), 0x4E);
  EXPECT_EQ(rowAttrs(screen(), 24), "07x70 30x5 4Ex5");
  // Rows so far off that row x 80 passes the range of an int lie off the screen too.
  const ScreenCells before = screen();
  // 53687092 x 80 is 4294967360, which cut to 32 bits is 64, a cell of row 0; -53687091 x 80 would
  // likewise come out as cell 16.
  console.paintAttr(0, 53687092, 1, 0x70);
  console.paintAttr(0, -53687091, 1, 0x70);
  console.paintAttr(std::numeric_limits<int>::min(), 3, -5, 0x70);
  EXPECT_EQ(screen(), before);
}

TEST_F(ConsoleTest, BackBufferWritesStayInvisibleUntilTheDissolve) {
  console.present();
  const ScreenCells visible = screen();
  // Without this copy the dissolve would also replace the cells not drawn below with whatever the
  // back buffer held before.
  console.copyScreenToBackBuffer();
  console.drawToBackBuffer();
  console.setTextAttr(0x1F);
  console.gotoXY(0, 0);
  console.putText("hidden");
  console.paintAttr(0, 5, 3, 0x4F);
  console.drawToScreen();
  console.present();
  EXPECT_EQ(screen(), visible);
  EXPECT_EQ(backend.screen(), visible);
  // The dissolve moves the time on by sleeping and presents its last frame itself, so no present()
  // follows it.
  backend.setClockStep(0);
  console.dissolveToScreen();
  EXPECT_EQ(rowText(backend.screen(), 0, 0, 6), "hidden");
  EXPECT_EQ(rowAttrs(backend.screen(), 5, 0, 4), "4Fx3 07x1");
}

TEST_F(ConsoleTest, SetVideoModeClearsBothBuffersAndHomesTheCursor) {
  fillRowsWithLetters();
  console.copyScreenToBackBuffer();
  console.gotoXY(40, 12);
  console.setVideoMode(3);
  EXPECT_EQ(screenText(screen()), std::string(24, '\n'));
  EXPECT_EQ(console.state().backBuffer, screen());
  EXPECT_EQ(console.cursorColumn(), 0);
  EXPECT_EQ(console.cursorRow(), 0);
  EXPECT_EQ(console.getVideoMode(), 3);
}

// There are two ways to hide the cursor: hideCursor() overwrites the recorded shape with 32 and 0,
// while cursorOff() leaves it alone, so that cursorOn() can bring it back.
TEST_F(ConsoleTest, CursorShapeIsRecordedAndCursorOffKeepsIt) {
  console.gotoXY(5, 6);
  console.hideCursor();
  EXPECT_EQ(console.window().cursorShapeStart, 32);
  EXPECT_EQ(console.window().cursorShapeEnd, 0);
  console.present();
  EXPECT_FALSE(backend.cursor().visible);

  console.setCursorShape(0, 7);
  console.cursorOff();
  console.present();
  EXPECT_FALSE(backend.cursor().visible);
  EXPECT_EQ(console.window().cursorShapeStart, 0);
  console.cursorOn();
  console.present();
  EXPECT_TRUE(backend.cursor().visible);
  EXPECT_EQ(backend.cursor().shapeStart, 0);
  EXPECT_EQ(backend.cursor().shapeEnd, 7);
  EXPECT_EQ(backend.cursor().column, 5);
  EXPECT_EQ(backend.cursor().row, 6);

  console.gotoXY(3, -1);  // off the screen: shown nowhere
  console.present();
  EXPECT_FALSE(backend.cursor().visible);
}

// setCursorShape() and restoreWindow() both end the off state without a cursorOn(). Code that
// needs the cursor to stay dark must call cursorOff() after them, not before.
TEST_F(ConsoleTest, SettingTheShapeAgainEndsCursorOff) {
  const WindowState underline = console.window();
  console.cursorOff();
  console.setCursorShape(0, 7);  // an editor setting its cursor after a menu
  console.present();
  EXPECT_TRUE(backend.cursor().visible);
  EXPECT_EQ(backend.cursor().shapeStart, 0);

  console.cursorOff();
  console.restoreWindow(underline);  // a window state popped from the stack
  console.present();
  EXPECT_TRUE(backend.cursor().visible);
  EXPECT_EQ(backend.cursor().shapeStart, 6);

  console.hideCursor();
  console.cursorOff();
  console.cursorOn();  // the recorded shape is still the hidden one
  console.present();
  EXPECT_FALSE(backend.cursor().visible);
}

TEST_F(ConsoleTest, BellControlCharacterRingsWithoutMoving) {
  console.gotoXY(4, 4);
  console.putChar(7);
  EXPECT_EQ(backend.bells(), 1);
  EXPECT_EQ(console.cursorColumn(), 4);
  EXPECT_EQ(rowText(screen(), 4, 4, 1), " ");
}

// The dissolve.

struct DissolveTest : ConsoleTest {
  // Gives the dissolve a known picture and order. A '#' differs from the blank starting screen, so
  // a cell shows whether it has been copied; the attribute, the cell number modulo 256, helps to
  // reveal a copy to the wrong place. Table entries are byte offsets at two bytes a cell, so entry
  // 0 is 2 x 1999 = 3998.
  void SetUp() override {
    backend.setClockStep(0);
    for (int cell = 0; cell < kScreenCells; ++cell)
      console.state().backBuffer[cell] = makeCell('#', static_cast<TextAttr>(cell));
    // Reversed order: the last cell comes first.
    for (int i = 0; i < kScreenCells; ++i)
      console.state().dissolveTable[i] = static_cast<uint16_t>(2 * (kScreenCells - 1 - i));
  }
};

// Each frame shown, and when.
struct TimedFrames : HeadlessBackend {
  std::vector<uint64_t> times;
  std::vector<ScreenCells> screens;
  void present(const ScreenCells& screen, const CursorView& cursor) override {
    times.push_back(clock());
    screens.push_back(screen);
    HeadlessBackend::present(screen, cursor);
  }
};

// How many passes have fallen due this long after the start.
int passesDueAt(uint64_t elapsed) {
  // Ticks count from 1, hence passes + 1. The result is 0 before the first tick and stops at
  // kDissolvePasses however late the time.
  int passes = 0;
  while (passes < kDissolvePasses && dissolveTickTime(passes + 1) <= elapsed) ++passes;
  return passes;
}

// The 100 passes end at about 108.95 ms. Six whole present intervals of about 16.7 ms fit into
// that, and a last frame comes at the end, which makes seven.
TEST_F(DissolveTest, HundredPassesOfTwentyCellsPacedByTheTimerShownOnceAFrame) {
  TimedFrames frames;
  frames.setClockStep(0);
  Console other(frames);
  other.state().backBuffer = console.state().backBuffer;
  other.state().dissolveTable = console.state().dissolveTable;
  other.dissolveToScreen();
  EXPECT_EQ(frames.clock(), dissolveTickTime(100));
  EXPECT_NEAR(double(frames.clock()), 108953.0, 1.0);
  ASSERT_EQ(frames.presents(), kDissolveFrames);
  EXPECT_EQ(kDissolveFrames, 7);
  EXPECT_EQ(frames.sleeps(), kDissolveFrames);
  for (std::size_t i = 0; i < frames.times.size(); ++i) {
    // Every frame a present interval after the one before, the last at the end; each
    // shows the cells of the passes due by then, in table order (the last cell first).
    const uint64_t time = frames.times[i];
    if (i + 1 < frames.times.size()) {
      EXPECT_EQ(time, (i + 1) * kPresentIntervalMicroseconds) << i;
    }
    // If 15 passes are due, 300 cells are shown, and by the reversed table these are cells 1700 to
    // 1999. Comparing the two conditions checks both sides: cells due are there, and the others
    // are not yet.
    const int cells = passesDueAt(time) * kDissolveCellsPerPass;
    for (int cell = 0; cell < kScreenCells; ++cell)
      ASSERT_EQ(frames.screens[i][cell] == console.state().backBuffer[cell],
                cell >= kScreenCells - cells)
          << "frame " << i << ", cell " << cell;
  }
  EXPECT_EQ(frames.screen(), console.state().backBuffer);
}

TEST_F(DissolveTest, ALateFrameIsFollowedByTheNextWithoutWaiting) {
  struct SlowFirstPresent : HeadlessBackend {
    void present(const ScreenCells& screen, const CursorView& cursor) override {
      HeadlessBackend::present(screen, cursor);
      // Checked after the base call has counted the frame, so the first one alone is slow: shown
      // at 16.7 ms, it ends at 46.7 ms.
      if (presents() == 1) advanceClock(30000);
    }
  } slow;
  slow.setClockStep(0);
  Console other(slow);
  other.state().backBuffer = console.state().backBuffer;
  other.dissolveToScreen();
  // The second frame, due at 33.3 ms, is shown at once at 46.7 ms.
  EXPECT_EQ(slow.sleeps(), slow.presents() - 1);
  // The delay is caught up, so the dissolve still ends on its last tick and not 30 ms later.
  EXPECT_EQ(slow.clock(), dissolveTickTime(100));
  EXPECT_EQ(slow.screen(), other.state().backBuffer);
}

TEST_F(DissolveTest, SleepsThatEndLateStillLeaveAPresentIntervalBetweenFrames) {
  // As in a browser, where a sleep ends at one of its frames (in a tab in the
  // background, after 100 ms): here 40 ms late, past the frame after.
  struct LateWaking : TimedFrames {
    // The first sleep, meant to end at 16.7 ms, ends at 56.7 ms, when the second and third frames
    // are overdue as well.
    void sleepUntil(uint64_t deadline) override { TimedFrames::sleepUntil(deadline + 40000); }
  } late;
  late.setClockStep(0);
  Console other(late);
  other.state().backBuffer = console.state().backBuffer;
  other.state().dissolveTable = console.state().dissolveTable;
  other.dissolveToScreen();
  // Overdue frames must not be shown in a burst, so the gap counts from the frame really shown
  // before.
  for (std::size_t i = 1; i < late.times.size(); ++i)
    EXPECT_GE(late.times[i] - late.times[i - 1], kPresentIntervalMicroseconds) << i;
  EXPECT_LE(late.presents(), kDissolveFrames);
  EXPECT_EQ(late.screen(), other.state().backBuffer);
}

TEST_F(DissolveTest, DamagedTableStillShowsTheWholeBackBuffer) {
  // FFFF leads to cell 32767, far past the last cell 1999, so such entries must not be written
  // through. The cells that no entry names still have to be filled in by the end.
  console.state().dissolveTable.fill(0xFFFF);
  console.state().dissolveTable[7] = 3;  // odd: cell 1
  console.dissolveToScreen();
  EXPECT_EQ(backend.screen(), console.state().backBuffer);
}

// The keyboard.

TEST_F(ConsoleTest, ReadKeyDropsEnhancedOnlyKeysAndRecordsScanAndShift) {
  // Ctrl-Ins and Ctrl-Del are for the enhanced reads, so readKey() passes over them and these four
  // keys give two results. A key without a character returns 0 and leaves its scan code in
  // lastScanCode().
  backend.pushKeys({keys::kCtrlIns, keys::shifted(keys::kRight), keys::kCtrlDel, keys::typed('a')});
  EXPECT_EQ(console.readKey(), 0);
  EXPECT_EQ(console.lastScanCode(), scan::kRight);
  EXPECT_TRUE(console.shiftPressed());
  EXPECT_EQ(console.readKey(), 'a');
  EXPECT_EQ(console.lastScanCode(), 0);
  EXPECT_FALSE(console.shiftPressed());
  // An empty script throws instead of waiting, so a test with too few keys fails rather than
  // hangs.
  EXPECT_THROW(console.readKey(), KeyScriptExhausted);
}

TEST_F(ConsoleTest, ReadKeyEnhancedReturnsCtrlInsAndCtrlDel) {
  backend.pushKeys({keys::kCtrlIns, keys::shifted(keys::kCtrlDel)});
  EXPECT_EQ(console.readKeyEnhanced(), 0);
  EXPECT_EQ(console.lastScanCode(), scan::kCtrlIns);
  EXPECT_FALSE(console.shiftPressed());
  EXPECT_EQ(console.readKeyEnhanced(), 0);
  EXPECT_EQ(console.lastScanCode(), scan::kCtrlDel);
  EXPECT_TRUE(console.shiftPressed());
}

TEST_F(ConsoleTest, AltDigitsArriveAsTheFunctionKeys) {
  // Alt-1 ... Alt-9 and Alt-0 have the scan codes 78h ... 81h.
  for (uint8_t digit = 0; digit < 10; ++digit) backend.pushKey(Key{0, uint8_t(0x78 + digit)});
  for (uint8_t digit = 0; digit < 10; ++digit) {
    EXPECT_EQ(console.readKeyPress(), (Key{0, uint8_t(scan::kF1 + digit)})) << int(digit);
  }
  Key pasted{0, 0x78};
  pasted.pasted = true;
  backend.pushKeys({Key{0, 0x82}, Key{'1', 0x02}, pasted});  // Alt-minus, the digit, a paste
  EXPECT_EQ(console.readKeyPressEnhanced(), (Key{0, 0x82}));
  EXPECT_EQ(console.readKeyPressEnhanced(), (Key{'1', 0x02}));
  EXPECT_EQ(console.readKeyPressEnhanced(), pasted);
}

TEST_F(ConsoleTest, ReadKeyShowsTheScreenBeforeWaiting) {
  console.putText("shown");
  backend.typeText("q");
  console.readKey();
  EXPECT_EQ(rowText(backend.screen(), 0, 0, 5), "shown");
}

TEST_F(ConsoleTest, KeyPressedConsumesNothingAndAsksAtMostOncePerMillisecond) {
  backend.setClockStep(0);
  // This call asks the backend. While the clock stands still, the 1000 calls below must reuse its
  // answer, although a key has arrived since.
  EXPECT_FALSE(console.keyPressed());
  EXPECT_EQ(backend.keyWaitingQueries(), 1);
  backend.pushKey(keys::kEsc);
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(console.keyPressed());
  EXPECT_EQ(backend.keyWaitingQueries(), 1);
  backend.advanceClock(kKeyPollIntervalMicroseconds);
  // keyPressed() need not read the clock on each call, so the key may be noticed late, but by call
  // number kMaxClockStride at the latest.
  int calls = 0;
  while (!console.keyPressed()) ASSERT_LT(++calls, int(kMaxClockStride));
  const int queries = backend.keyWaitingQueries();
  for (int i = 0; i < 1000; ++i) EXPECT_TRUE(console.keyPressed());
  EXPECT_EQ(backend.keyWaitingQueries(), queries);  // a known key is not asked for again
  EXPECT_EQ(backend.keysLeft(), 1u);
  // Reading the key must also clear the remembered answer, or the next keyPressed() would still
  // say true.
  EXPECT_EQ(console.readKey(), 27);
  EXPECT_FALSE(console.keyPressed());
}

TEST_F(ConsoleTest, KeyPressedPresentsAtMostSixtyTimesASecond) {
  backend.setClockStep(0);
  console.putText("a");
  console.keyPressed();
  const int presents = backend.presents();
  EXPECT_EQ(rowText(backend.screen(), 0, 0, 1), "a");
  console.putText("b");
  // One microsecond short of the interval, so "b" has to wait. The microsecond added below makes
  // it due, and a full stride of calls must then give exactly one new frame.
  backend.advanceClock(kPresentIntervalMicroseconds - 1);
  for (int i = 0; i < 1000; ++i) console.keyPressed();
  EXPECT_EQ(backend.presents(), presents);
  backend.advanceClock(1);
  for (int i = 0; i < int(kMaxClockStride); ++i) console.keyPressed();
  EXPECT_EQ(backend.presents(), presents + 1);
  EXPECT_EQ(rowText(backend.screen(), 0, 0, 2), "ab");
}

TEST_F(ConsoleTest, DefaultHeadlessClockLetsEveryKeyPressedSeeTheScript) {
  EXPECT_FALSE(console.keyPressed());
  backend.pushKey(keys::kF9);
  EXPECT_TRUE(console.keyPressed());
}

TEST_F(ConsoleTest, KeyReadsGiveTheWholeKeyAndEveryWaitKeepsTheFrameThenShown) {
  backend.pushKeys({keys::shifted(keys::kAltX), keys::kCtrlIns, keys::typed('q')});
  console.putText("one");
  const Key first = console.readKeyPress();
  EXPECT_TRUE(first.is(keys::kAltX));
  EXPECT_TRUE(first.shift);
  // is() ignores Shift, but the comparison operators take it into account.
  EXPECT_NE(first, keys::kAltX);
  console.putText(" two");
  EXPECT_TRUE(console.readKeyPress().is(keys::typed('q')));  // the standard read drops Ctrl-Ins
  EXPECT_THROW(console.readKeyPressEnhanced(), KeyScriptExhausted);
  // The waits are for Alt-X, Ctrl-Ins, q and the read that finds the script empty. At the last one
  // the cursor stands at 7: three columns for "one" and four for " two".
  ASSERT_EQ(keyWaits(), 4u);  // Ctrl-Ins was asked for too, then dropped
  EXPECT_EQ(rowText(frameAtKey(0).screen, 0, 0, 8), "one     ");
  EXPECT_EQ(rowText(frameAtKey(1).screen, 0, 0, 8), "one two ");
  EXPECT_EQ(frameAtKey(3).cursor.column, 7);
}

TEST(HeadlessBackend, KeyScriptNamesKeys) {
  HeadlessBackend backend;
  // A name in braces is one key and a doubled brace is a plain '{', so "{{{CtrlDel}" reads as '{'
  // and then Ctrl-Del.
  backend.typeScript("a{F1}{Shift+Right}{{{CtrlDel}\r"_cp866);
  const Key expected[] = {keys::typed('a'), keys::kF1, keys::shifted(keys::kRight),
                          keys::typed('{'), keys::kCtrlDel, keys::kEnter};
  for (const Key& key : expected) EXPECT_EQ(backend.takeKey(), key);
  EXPECT_FALSE(backend.keyWaiting());
  EXPECT_THROW(backend.takeKey(), KeyScriptExhausted);
  EXPECT_THROW(backend.typeScript("{NoSuchKey}"), std::invalid_argument);
  EXPECT_THROW(backend.typeScript("{F1"), std::invalid_argument);
}

}  // namespace
}  // namespace tivelka

/*
 * Checks windows that save what they cover and put it back. Opening a window pushes cells and
 * window state onto a stack, drawing shrinks the window from the outside in (shadow, then frame),
 * and closing unwinds the stack, so opens and closes must pair up like brackets. Most tests draw
 * through the shared console and then compare screen cells, attributes and stack size with
 * snapshots or fixed values. A request the stack has no room for still needs its matching close,
 * and the scoped wrappers near the end do that pairing themselves.
 */
#include "ui/windows.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "base/cp866.h"
#include "platform/headless_backend.h"
#include "support/screen_fixture.h"
#include "support/screen_text.h"

namespace tivelka {
namespace {

using test::rowAttrs;
using test::rowText;

// Restoring tests need neighbouring cells that differ, otherwise a copy shifted by a cell or a row
// could go unnoticed.
struct WindowsTest : ::testing::Test, test::ScreenFixture {
  void SetUp() override {
    fillWithDistinctCells(3, 2, 70, 20);
    console.window().scrollAtBottom = false;
  }
  // The standard sequence: open, shadow, frame, title, clear, contents.
  void drawFramedWindow(ScreenRect rect) {
    // A failed ASSERT leaves only this helper, not the test that called it. On success the window
    // is still open, so the caller must close it.
    ASSERT_TRUE(windows.openFramedWindow({.rect = rect,
                                          .frameAttr = DialogColors[dialogFrame],
                                          .titleAttr = DialogColors[dialogFrame],
                                          .bodyAttr = DialogColors[dialogBody],
                                          .title = " Заголовок "_cp866,
                                          .titleColumn = 2}));
    console.putText("text");
  }
};

struct RectCase {
  const char* name;
  ScreenRect rect;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one in WindowsTest.
class OpenCloseTest : public WindowsTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(OpenCloseTest, ClosingRestoresCellsCursorShapeAndAttributeExactly) {
  for (DrawTarget target : {DrawTarget::screen, DrawTarget::backBuffer}) {
    // Both targets start from the same picture, so the second pass draws over known back buffer
    // contents.
    console.copyScreenToBackBuffer();
    console.state().drawTarget = target;
    // Taken after the target is switched, because targetCells() follows the current draw target.
    const ScreenCells cellsBefore = console.targetCells();
    const WindowState stateBefore = console.window();
    drawFramedWindow(GetParam().rect);
    const ScreenRect shown = clipToScreen(GetParam().rect);
    // A rectangle wholly off the screen, such as one starting at row 26, clips to nothing and can
    // change no cell. For the others this check proves that something was drawn, so the equality
    // after closing means something.
    if (!shown.empty()) {
      EXPECT_NE(console.targetCells(), cellsBefore);
    }
    windows.closeWindow();
    EXPECT_EQ(console.targetCells(), cellsBefore);
    EXPECT_EQ(console.window(), stateBefore);
    EXPECT_TRUE(stack.empty());
  }
}

// Corners are inclusive and may lie outside columns 0-79 and rows 0-24. The pull-down runs two
// columns past the right edge, and LeavesTheScreenEverywhere crosses all four edges.
INSTANTIATE_TEST_SUITE_P(
    Rects, OpenCloseTest,
    ::testing::Values(RectCase{"Centred", centredRect(30, 9)},
                      RectCase{"PullDownEndingInColumn79", makeRect(60, 1, 81, 9)},
                      RectCase{"WholeScreen", makeRect(0, 0, 79, 24)},
                      RectCase{"LeavesTheScreenEverywhere", makeRect(-4, -3, 85, 27)},
                      RectCase{"BelowTheScreen", makeRect(10, 26, 30, 30)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowsTest, OpenSavesTheAreaWithItsSizeAndMarkerThenTheWindowState) {
  const ScreenRect rect = makeRect(78, 23, 82, 26);  // clipped to 2 x 2 cells
  ASSERT_TRUE(windows.openWindow(rect));
  // The stack holds, from the bottom: a window state, the saved cells row by row, their width,
  // height and marker, then a second state. For 2 x 2 cells the words take offsets 0 to 6, so the
  // width follows at 8.
  const int areaStart = WindowStack::kStateBytes;
  EXPECT_EQ(stack.usedBytes(), 2 * WindowStack::kStateBytes + WindowStack::areaBytes(2, 2));
  EXPECT_EQ(stack.wordAt(areaStart + 0), screen()[cellIndex(78, 23)]);
  EXPECT_EQ(stack.wordAt(areaStart + 2), screen()[cellIndex(79, 23)]);
  EXPECT_EQ(stack.wordAt(areaStart + 4), screen()[cellIndex(78, 24)]);
  EXPECT_EQ(stack.wordAt(areaStart + 8), 2);  // width
  EXPECT_EQ(stack.wordAt(areaStart + 10), 2);  // height
  EXPECT_EQ(stack.wordAt(areaStart + 12), kSavedAreaMarker);
  // Only the saved area is clipped; the window keeps the rectangle that was asked for.
  EXPECT_EQ(windows.windowRect(), rect);
  EXPECT_EQ(console.cursorColumn(), 78);
  EXPECT_EQ(console.cursorRow(), 23);
  EXPECT_EQ(console.textAttr(), 0x5C);  // attribute and shape are kept
  EXPECT_EQ(console.window().cursorShapeEnd, 13);
}

TEST_F(WindowsTest, ShadowOfAPullDownEndingInColumn79) {
  // The frame is (60,1)-(79,8); with the shadow outside the window is two columns
  // wider and one row taller.
  ASSERT_TRUE(windows.openWindow(makeRect(60, 1, 81, 9)));
  const ScreenCells before = screen();
  windows.drawShadow(0x07);
  EXPECT_EQ(windows.windowRect(), makeRect(60, 1, 79, 8));
  for (int row = 1; row <= 8; ++row) EXPECT_EQ(rowAttrs(screen(), row), rowAttrs(before, row)) << row;
  // The bottom shadow starts two columns right of the window's left edge: 62 to 79 is 18 cells,
  // and column 61 stays as it was. The right-hand shadow would fall in columns 80 and 81, so rows
  // 1 to 8 do not change.
  EXPECT_EQ(rowAttrs(screen(), 9, 62, 18), "07x18");
  EXPECT_EQ(rowText(screen(), 9), rowText(before, 9));  // characters stay
  EXPECT_EQ(cellAttr(screen()[cellIndex(61, 9)]), cellAttr(before[cellIndex(61, 9)]));
}

TEST_F(WindowsTest, ShadowInsideTakesTheTwoRightColumnsAndTheBottomRow) {
  ASSERT_TRUE(windows.openWindow(makeRect(10, 5, 19, 9)));
  windows.drawShadow(0x07);
  // The window gives up the shadow's two columns and one row, so a frame drawn next does not cover
  // the shadow.
  EXPECT_EQ(windows.windowRect(), makeRect(10, 5, 17, 8));
  EXPECT_NE(cellAttr(screen()[cellIndex(18, 5)]), 0x07);  // the top row has none
  for (int row = 6; row <= 8; ++row) EXPECT_EQ(rowAttrs(screen(), row, 18, 2), "07x2");
  EXPECT_EQ(rowAttrs(screen(), 9, 12, 8), "07x8");
  EXPECT_NE(cellAttr(screen()[cellIndex(11, 9)]), 0x07);
}

TEST_F(WindowsTest, FramesDrawTheirEightCharactersAndShrinkTheWindow) {
  struct Case {
    FrameStyle style;
    const char* rows[3];
  } cases[] = {
      {kFrameDouble, {"╔══╗", "║  ║", "╚══╝"}},
      {kFrameSingle, {"┌──┐", "│  │", "└──┘"}},
      {kFrameHalfBlock, {"▄▄▄▄", "▌  ▐", "▀▀▀▀"}},
      {kFrameHalfBlockSolidSides, {"▄▄▄▄", "█  █", "▀▀▀▀"}},
      {FrameStyle{200}, {"╔══╗", "║  ║", "╚══╝"}},  // unknown styles draw double
  };
  for (const Case& c : cases) {
    // Set again on each pass, because drawFrame has shrunk the window to its inside. Four by three
    // cells is enough to show every corner and side around a two-cell interior.
    console.setWindow(30, 10, 33, 12);
    // Clearing with an attribute other than the frame's shows whether drawFrame touches the
    // interior: "1Fx1 00x2 1Fx1" reads as one frame cell, two untouched, one frame cell.
    console.setTextAttr(0x00);
    windows.clearWindow();
    windows.drawFrame(c.style, 0x1F);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(rowText(screen(), 10 + row, 30, 4), c.rows[row]);
    EXPECT_EQ(rowAttrs(screen(), 10, 30, 4), "1Fx4");
    EXPECT_EQ(rowAttrs(screen(), 11, 30, 4), "1Fx1 00x2 1Fx1");
    EXPECT_EQ(windows.windowRect(), makeRect(31, 11, 32, 11));
    EXPECT_EQ(console.cursorColumn(), 31);
    EXPECT_EQ(console.cursorRow(), 11);
  }
}

TEST_F(WindowsTest, ClearWindowBlanksOnlyTheWindowOnTheScreen) {
  console.setWindow(77, 23, 90, 30);
  console.setTextAttr(0x1E);
  windows.clearWindow();
  EXPECT_EQ(rowText(screen(), 24, 76, 4), rowText(screen(), 24, 76, 1) + "   ");
  // Of columns 77 to 90 only 77, 78 and 79 are on the screen, hence three cells.
  EXPECT_EQ(rowAttrs(screen(), 23, 77, 3), "1Ex3");
  EXPECT_EQ(console.cursorColumn(), 77);
  EXPECT_EQ(console.cursorRow(), 23);
}

TEST_F(WindowsTest, PopWindowStateBringsBackCursorAndShape) {
  const WindowState before = console.window();
  ASSERT_TRUE(windows.pushWindowState());
  console.gotoXY(1, 1);
  console.hideCursor();
  console.setTextAttr(0x12);
  console.setWindow(0, 0, 5, 5);
  console.cursorOff();
  ASSERT_TRUE(windows.popWindowState());
  EXPECT_EQ(console.window(), before);
  // The cursor is checked in the backend only after present(), which passes the console's state on
  // to it.
  console.present();
  EXPECT_TRUE(backend.cursor().visible);  // shown again in the restored shape
  EXPECT_EQ(backend.cursor().shapeEnd, 13);
  EXPECT_FALSE(windows.popWindowState());  // nothing left
  EXPECT_EQ(console.window(), before);
}

TEST_F(WindowsTest, CloseWithoutASavedAreaOnTopWritesNothing) {
  const WindowState state = console.window();
  ASSERT_TRUE(windows.pushWindowState());
  console.gotoXY(2, 2);
  ASSERT_TRUE(windows.pushWindowState());
  console.putText("xyz");
  // Two states lie on the stack with no saved area between them. One close takes both, ending with
  // the older state, and leaves the cells alone, so "xyz" stays.
  windows.closeWindow();
  EXPECT_EQ(rowText(screen(), 2, 2, 3), "xyz");
  EXPECT_EQ(console.window(), state);
  EXPECT_TRUE(stack.empty());
  windows.closeWindow();  // an empty stack: nothing happens
  EXPECT_EQ(console.window(), state);
}

TEST_F(WindowsTest, OverflowIsRefusedAndTheMatchingCloseStillRestores) {
  const ScreenCells original = screen();
  const WindowState originalState = console.window();
  const ScreenRect whole = makeRect(0, 0, 79, 24);
  ASSERT_TRUE(windows.openWindow(whole));
  console.setTextAttr(0x11);
  windows.clearWindow();
  ASSERT_TRUE(windows.openWindow(whole));
  const WindowState secondState = console.window();
  const int used = stack.usedBytes();

  // One full-screen window takes 4000 bytes for its 2000 cells and 42 for the two states, width,
  // height and marker. Two windows use 8084 bytes; a third would need 12126.
  EXPECT_FALSE(windows.openWindow(whole));  // 3 x 4042 bytes do not fit
  EXPECT_EQ(stack.usedBytes(), used);
  EXPECT_EQ(console.window(), secondState);
  EXPECT_FALSE(windows.pushWindowState());  // nothing more while a refusal is open
  // Even a 2 x 2 window is refused now. Accepting it would put a real entry above a refused one,
  // and the closes could no longer be matched in order.
  EXPECT_FALSE(windows.openWindow(makeRect(0, 0, 1, 1)));
  windows.drawShadow(0x07);
  windows.drawFrame(kFrameDouble, 0x70);
  // Three refusals are open, and they are matched in reverse: the small window, the pushed state
  // (whose pop reports success), then the full-screen window. The last one also undoes the changes
  // that the shadow and frame made to the window state.
  windows.closeWindow();
  EXPECT_TRUE(windows.popWindowState());
  windows.closeWindow();  // the refused window
  EXPECT_EQ(console.window(), secondState);
  EXPECT_EQ(stack.usedBytes(), used);

  // The shadow and frame drawn during the refusal went onto the second window's cells; closing the
  // two real windows brings back what lay beneath.
  windows.closeWindow();
  windows.closeWindow();
  EXPECT_EQ(screen(), original);
  EXPECT_EQ(console.window(), originalState);
  EXPECT_TRUE(stack.empty());
}

TEST_F(WindowsTest, RectangleHelpers) {
  // Odd remainders round towards the top left: (80 - 21) / 2 gives column 29 and (25 - 6) / 2
  // gives row 9.
  EXPECT_EQ(centredRect(21, 6), makeRect(29, 9, 49, 14));
  EXPECT_EQ(centredRect(80, 25), makeRect(0, 0, 79, 24));
  EXPECT_EQ(growRect(rectFromSize(3, 3, 69, 18)), makeRect(2, 2, 72, 21));
}

// The gauge test reuses this type with thumb as the number of filled cells.
struct BarCase {
  int position, total;
  int thumb;  // track cell of the thumb (scroll bars: -1 for none)
};

TEST_F(WindowsTest, ScrollBarsPlaceTheThumbAlongTheTrack) {
  // The expected cell is position * 4 / total without the fraction, 4 being the last of five track
  // cells: 9 of 10 gives 3, and 12 of 10 still gives 4. 13 of 10 gives 5, past the end, so no
  // thumb is drawn. A total of 0 puts the thumb at the start.
  const BarCase cases[] = {{0, 0, 0},  {5, 0, 0},   {0, 10, 0},  {10, 10, 4}, {5, 10, 2},
                           {9, 10, 3}, {12, 10, 4}, {13, 10, -1}, {-3, 10, -1}};
  const ColorSet colors = DialogColors.from(dialogScrollBar);
  for (const BarCase& c : cases) {
    // Track of 5 cells between the arrows.
    windows.drawVScrollBar(colors, c.position, c.total, 40, 3, 9);
    windows.drawHScrollBar(colors, c.position, c.total, 10, 20, 16);
    std::string track = "▒▒▒▒▒";
    // Each of these characters takes three bytes in UTF-8, so the byte offset is three times the
    // cell.
    if (c.thumb >= 0) track.replace(size_t(c.thumb) * 3, 3, "■");
    std::string column;
    for (int row = 3; row <= 9; ++row) column += rowText(screen(), row, 40, 1);
    EXPECT_EQ(column, "▲" + track + "▼") << c.position << "/" << c.total;
    EXPECT_EQ(rowText(screen(), 20, 10, 7), "◄" + track + "►") << c.position << "/" << c.total;
    if (c.thumb < 0) continue;
    EXPECT_EQ(cellAttr(screen()[cellIndex(11 + c.thumb, 20)]), 0x13);
    EXPECT_EQ(cellAttr(screen()[cellIndex(40, 4 + c.thumb)]), 0x13);
  }
  EXPECT_EQ(console.cursorColumn(), 9);  // bars do not move the cursor
}

TEST_F(WindowsTest, GaugeFillsAtLeastOneCellAndAllAtTheTotal) {
  // One more than the scroll bar's cell: 50 of 100 gives 1 + 2 and 99 of 100 gives 1 + 3, so the
  // fifth cell fills only at the total.
  const BarCase cases[] = {{0, 100, 1}, {0, 0, 1}, {50, 100, 3}, {100, 100, 5}, {99, 100, 4}};
  for (const BarCase& c : cases) {
    windows.drawGauge(CompileInfoColors.from(infoGauge), c.position, c.total, 30, 15, 34);
    // Filled cells are spaces that show only by their attribute; the remaining cells hold the
    // shade character.
    EXPECT_EQ(rowText(screen(), 15, 30, 5), std::string(c.thumb, ' ') + [&] {
      std::string rest;
      for (int i = c.thumb; i < 5; ++i) rest += "░";
      return rest;
    }()) << c.position << "/" << c.total;
    EXPECT_EQ(cellAttr(screen()[cellIndex(30, 15)]), 0x00);
  }
}

TEST_F(WindowsTest, BarsAndGaugesOffTheScreenAreSafe) {
  windows.drawVScrollBar(DialogColors.from(dialogScrollBar), 7, 10, 79, -1000000, 1000000);
  // The distance between these ends is 4,000,000,000, more than a 32-bit int can hold.
  windows.drawHScrollBar(DialogColors.from(dialogScrollBar), 7, 10, -2000000000, 3, 2000000000);
  windows.drawGauge(DialogColors.from(40), 1, 1, -5, 30, 200);
  // Row 0 lies about halfway down the vertical bar and the thumb near seven tenths, so plain track
  // is expected here.
  EXPECT_EQ(rowText(screen(), 0, 79, 1), "▒");
}

TEST(ColorSets, OutOfRangeRolesReadAsPlain) {
  EXPECT_EQ(DialogColors.size(), 21u);
  // from() shifts the start of the set, so the index counts from the given role. Reading past the
  // end gives the plain attribute.
  EXPECT_EQ(DialogColors.from(dialogButtons)[buttonFocusedHot], 0x1B);
  EXPECT_EQ(WarningColors[6], kPlainAttr);
  EXPECT_EQ(RunStatusColors.from(5)[0], kPlainAttr);
}

// A scoped window refused for lack of room still matches its refusal: after it the
// stack takes pushes again and the state of the refusal is current.
TEST_F(WindowsTest, AScopedWindowRefusedForLackOfRoomIsStillClosed) {
  const ScreenCells original = screen();
  const WindowState originalState = console.window();
  const ScreenRect whole = makeRect(0, 0, 79, 24);
  for (bool framed : {false, true}) {
    {
      // Two full-screen windows leave too little room for a third, which forces the refusal.
      const ScopedWindow first(windows, whole);
      const ScopedWindow second(windows, whole);
      ASSERT_TRUE(first.opened() && second.opened());
      const WindowState stateInside = console.window();
      {
        // Both branches build the object directly in refused, without a temporary whose destructor
        // would close a window too early.
        const ScopedWindow refused = framed ? ScopedWindow(windows, FramedWindow{.rect = whole})
                                            : ScopedWindow(windows, whole);
        EXPECT_FALSE(refused.opened());
        EXPECT_TRUE(stack.refusalOutstanding());
      }
      EXPECT_FALSE(stack.refusalOutstanding());
      EXPECT_EQ(console.window(), stateInside);
      EXPECT_TRUE(windows.pushWindowState());
      EXPECT_TRUE(windows.popWindowState());
    }
    // The scoped windows close in reverse order of declaration, second before first, as the stack
    // requires.
    EXPECT_EQ(screen(), original);
    EXPECT_EQ(console.window(), originalState);
    EXPECT_TRUE(stack.empty());
  }
}

TEST_F(WindowsTest, AScopedWindowClosedEarlyIsClosedOnce) {
  const ScreenCells original = screen();
  ASSERT_TRUE(windows.openWindow(makeRect(5, 5, 20, 10)));
  const WindowState outerState = console.window();
  const int outerBytes = stack.usedBytes();
  {
    ScopedWindow inner(windows, makeRect(8, 6, 12, 8));
    console.setTextAttr(0x11);
    windows.clearWindow();
    // The destructor still runs at the end of the block and must do nothing then; a second close
    // would take the outer window off the stack.
    inner.close();
    EXPECT_EQ(console.window(), outerState);
    EXPECT_EQ(stack.usedBytes(), outerBytes);
  }
  EXPECT_EQ(console.window(), outerState);  // the outer window is still open
  EXPECT_EQ(stack.usedBytes(), outerBytes);
  windows.closeWindow();
  EXPECT_EQ(screen(), original);
}

// The caller's draw target comes back whichever target was set inside and however
// the scope was left.
TEST_F(WindowsTest, AScopedDrawTargetIsRestoredOnEveryWayOut) {
  enum class WayOut { end, earlyReturn, exception };
  auto leave = [&](DrawTarget inside, WayOut way) {
    const ScopedDrawTarget saved(console);
    if (inside == DrawTarget::screen) {
      console.drawToScreen();
    } else {
      console.drawToBackBuffer();
    }
    if (way == WayOut::earlyReturn) return;
    if (way == WayOut::exception) throw std::runtime_error("left by an exception");
    // Reached only when the scope ends normally; the other two ways out rely on the destructor of
    // saved.
    console.putCell('x', 0x07, 0, 0);
  };
  for (DrawTarget caller : {DrawTarget::screen, DrawTarget::backBuffer})
    for (DrawTarget inside : {DrawTarget::screen, DrawTarget::backBuffer})
      for (WayOut way : {WayOut::end, WayOut::earlyReturn, WayOut::exception}) {
        // Set for each combination, so a target left over from the previous pass cannot affect the
        // result.
        console.state().drawTarget = caller;
        try {
          leave(inside, way);
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(console.state().drawTarget, caller)
            << int(caller) << " " << int(inside) << " " << int(way);
      }
}

}  // namespace
}  // namespace tivelka

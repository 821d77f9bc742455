/*
 * Types a key script ahead, runs the help viewer until Esc closes it, then inspects the frames
 * recorded at the key waits. show() returns the index of its first frame, and a test counts on
 * from there: frame first + n is the screen after n keys of that script. Expected rows come from
 * shownLine(), which works them out from the page text without the drawing code under test. The
 * last two tests open no window and call the drawing and scrolling functions directly. The scroll
 * position lives in the page object, so it carries over from one call to the next within a test.
 */
#include "ui/help_viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp866.h"
#include "support/screen_fixture.h"
#include "support/screen_text.h"
#include "screens/help/help_pages.h"

namespace tivelka {
namespace {

using test::rowAttrs;
using test::rowText;

// Screen coordinates counted from 0. The interior is 64 columns, 3 to 66, by 16 rows, 3 to 18, so
// column 67 is the frame's right edge, where the scroll bar replaces the border.
constexpr int kInteriorLeft = 3;
constexpr int kInteriorTop = 3;
constexpr int kLastRow = 18;        // the interior's bottom row
constexpr int kScrollBarColumn = 67;

// Line `index` of a page as the 64 interior cells show it, in UTF-8.
std::string shownLine(const HelpPage& page, int index) {
  // Without an end byte find() gives npos, and substr() then takes the whole text.
  const std::string body = page.text.substr(0, page.text.find(kHelpTextEnd));
  std::size_t start = 0;
  // An index past the last line leaves start at npos, and the result is a blank row.
  for (int i = 0; i < index && start != std::string::npos; ++i) {
    start = body.find("\r\n", start);
    if (start != std::string::npos) start += 2;
  }
  std::string line;
  if (start != std::string::npos) {
    // On a last line with no line end the length comes from npos and is far too large; substr()
    // cuts it to what is left.
    const std::string raw = body.substr(start, body.find("\r\n", start) - start);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // Skips the markup byte and whatever follows it, without looking for a digit. That suits the
      // help pages; the odd markup further down has its rows written out by hand instead.
      if (raw[i] == kHelpMarkup && i + 1 < raw.size()) {
        ++i;
      } else {
        line += raw[i];
      }
    }
  }
  // Pad or cut while one byte is still one cell. After the conversion a Cyrillic letter takes two
  // bytes, and 64 would no longer count columns.
  line.resize(64, ' ');
  return cp866ToUtf8(line);
}

std::string repeat(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

struct HelpViewerTest : ::testing::Test, test::ScreenFixture {
  void SetUp() override {
    fillWithDistinctCells(1, 1, 70, 20);
    // The backend must hold the same cells as the console, because expectScreenRestored() compares
    // both with this one copy.
    console.present();
    before = console.state().screen;
    windowBefore = console.window();
  }

  // Shows the page with the keys of `script`; returns the index of the frame shown at
  // its first key.
  std::size_t show(HelpPage& page, std::string_view script) {
    // Key waits add up over all calls in a test, so a second show() does not start at frame 0.
    const std::size_t first = keyWaits();
    backend.typeScript(script);
    showHelpPage(windows, page);
    EXPECT_EQ(backend.keysLeft(), 0u);
    return first;
  }

  void expectScreenRestored() {
    EXPECT_EQ(console.state().screen, before);
    EXPECT_EQ(backend.screen(), before);
    EXPECT_EQ(console.window(), windowBefore);
    // A draw target left elsewhere would not show in the cells compared above, but would misdirect
    // the next drawing.
    EXPECT_EQ(console.state().drawTarget, DrawTarget::screen);
    EXPECT_TRUE(stack.empty());
  }

  // The interior rows of a frame, as the page shows its lines from `topIndex` on.
  void expectLinesShown(const ScreenCells& frame, const HelpPage& page, int topIndex) {
    for (int row = 0; row < page.height; ++row)
      EXPECT_EQ(rowText(frame, kInteriorTop + row, kInteriorLeft, 64), shownLine(page, topIndex + row))
          << "row " << row << " from line " << topIndex;
  }

  HelpPages pages;
  ScreenCells before{};
  WindowState windowBefore;
};

TEST_F(HelpViewerTest, EveryPageScrollsToItsEndAndClosingRestoresTheScreen) {
  for (HelpPage* page : pages.all()) {
    const int maxTop = helpMaxTop(*page);
    const int presentsBefore = backend.presents();
    // One page more than the whole pages in maxTop, so the last step runs into the end: 70 / 16 +
    // 1 = 5, and 5 * 16 = 80 passes 70.
    const int pageDowns = maxTop / page->height + 1;
    const std::size_t first = show(*page, repeat("{PgDn}", pageDowns) + "{Esc}");
    const std::string title = cp866ToUtf8(page->title);
    EXPECT_EQ(page->topIndex, maxTop) << title;
    // The keys before Esc are numbered from first, so this is the frame Esc was read on, after all
    // page downs.
    const ShownFrame& end = frameAtKey(first + pageDowns);
    expectLinesShown(end.screen, *page, maxTop);
    EXPECT_FALSE(end.cursor.visible) << title;
    if (page->scrollBar) {
      // At the end of a scrolling page the mark is just above the down arrow; on a page that fits
      // it stays just below the up arrow.
      EXPECT_EQ(rowText(end.screen, maxTop > 0 ? kLastRow - 1 : kInteriorTop + 1, kScrollBarColumn, 1),
                "■")
          << title;
    }
    expectScreenRestored();
    // In with a dissolve and out with another.
    EXPECT_GE(backend.presents() - presentsBefore, 2 * kDissolveFrames) << title;
  }
}

TEST_F(HelpViewerTest, FirstScreenOfTheInstructionPage) {
  show(pages.helpInstructionSet, "{Esc}");
  const ScreenCells& frame = frameAtKey(0).screen;
  EXPECT_EQ(rowText(frame, 2, 2, 66), "╔" + repeat("═", 24) + " Система команд " + repeat("═", 24) + "╗");
  EXPECT_EQ(rowAttrs(frame, 2, 2, 66), "7Fx66");
  // Each row is its text without trailing blanks, then its attributes as runs: 70x24 is 24 cells
  // of attribute 70. The runs of a row add up to 64.
  const char* rows[16][2] = {
      {"                        Работа с памятью:", "70x24 7Ex17 70x23"},
      {"  Lda  (метка) .... 0xx .... Загрузить в сумматор содержимое", "70x2 74x12 70x6 74x3 70x41"},
      {"                             ячейки памяти с адресом xx.", "70x64"},
      {"  Sta  (метка) .... 1xx .... Загрузить содержимое сумматора", "70x2 74x12 70x6 74x3 70x41"},
      {"                             в ячейку памяти с адресом xx.", "70x64"},
      {"", "70x64"},
      {"", "70x64"},
      {"                        Целая арифметика:", "70x24 7Ex17 70x23"},
      {"  Add  (метка) .... Axx .... Загрузить в сумматор результат", "70x2 74x12 70x6 74x3 70x41"},
      {"                             целочисленного сложения содержи-", "70x64"},
      {"                             мого сумматора и ячейки памяти", "70x64"},
      {"                             с адресом xx.", "70x64"},
      {"  Mult (метка) .... Bxx .... Загрузить в сумматор результат", "70x2 74x12 70x6 74x3 70x41"},
      {"                             целочисленного умножения содер-", "70x64"},
      {"                             жимого сумматора и ячейки памяти", "70x64"},
      {"                             с адресом xx.", "70x64"},
  };
  const char* scrollBar[16] = {"▲", "■", "▒", "▒", "▒", "▒", "▒", "▒",
                               "▒", "▒", "▒", "▒", "▒", "▒", "▒", "▼"};
  for (int i = 0; i < 16; ++i) {
    const int row = kInteriorTop + i;
    std::string text = rowText(frame, row, kInteriorLeft, 64);
    // On an all-blank row find_last_not_of() gives npos, and npos + 1 is 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    EXPECT_EQ(text, rows[i][0]) << row;
    EXPECT_EQ(rowAttrs(frame, row, kInteriorLeft, 64), rows[i][1]) << row;
    EXPECT_EQ(rowText(frame, row, 2, 1), "║") << row;
    EXPECT_EQ(rowText(frame, row, kScrollBarColumn, 1), scrollBar[i]) << row;
    EXPECT_EQ(rowAttrs(frame, row, 2, 1) + " " + rowAttrs(frame, row, kScrollBarColumn, 1), "7Fx1 13x1");
  }
  EXPECT_EQ(rowText(frame, 19, 2, 66), "╚" + repeat("═", 64) + "╝");
  EXPECT_EQ(rowAttrs(frame, 19, 2, 66), "7Fx66");
  // The shadow: two columns from row 3 to 20 and the bottom row from column 4, their
  // characters kept.
  for (int row = 3; row <= 20; ++row) {
    EXPECT_EQ(rowAttrs(frame, row, 68, 2), "07x2") << row;
    EXPECT_EQ(rowText(frame, row, 68, 2), rowText(before, row, 68, 2)) << row;
  }
  EXPECT_EQ(rowAttrs(frame, 20, 4, 66), "07x66");
  EXPECT_EQ(rowText(frame, 20, 2, 68), rowText(before, 20, 2, 68));
  // The shadow is set off by two columns and one row, so the cells at the box's lower left and
  // upper right keep their old colours.
  EXPECT_EQ(rowAttrs(frame, 20, 2, 2), rowAttrs(before, 20, 2, 2));
  EXPECT_EQ(rowAttrs(frame, 2, 68, 2), rowAttrs(before, 2, 68, 2));
  EXPECT_EQ(rowText(frame, 1, 0, 80), rowText(before, 1, 0, 80));
  EXPECT_FALSE(frameAtKey(0).cursor.visible);
}

TEST_F(HelpViewerTest, PageDownStopsAtTheLastLineAndTheEndsRedrawTheSameRows) {
  HelpPage& page = pages.helpInstructionSet;
  // The positions below depend on this number: 86 lines less the 16 rows shown. If the page's text
  // changes length, they must be worked out again.
  ASSERT_EQ(helpMaxTop(page), 70);
  const std::size_t first = show(page, "{Up}" + repeat("{PgDn}", 5) + "{Down}{PgUp}{Up}{Esc}");
  // Entry n is the top line when key n is read, thus after n keys. The fifth page down would go
  // from 64 to 80 and stops at 70; page up then gives 54 and Up 53.
  const int topAfterKey[] = {0, 0, 16, 32, 48, 64, 70, 70, 54, 53};
  for (std::size_t key = 0; key < std::size(topAfterKey); ++key)
    expectLinesShown(frameAtKey(first + key).screen, page, topAfterKey[key]);
  EXPECT_EQ(frameAtKey(first).screen, frameAtKey(first + 1).screen);      // Up at the top
  EXPECT_EQ(frameAtKey(first + 6).screen, frameAtKey(first + 7).screen);  // Down at the end
  EXPECT_EQ(rowText(frameAtKey(first + 6).screen, kLastRow, kInteriorLeft, 64), shownLine(page, 85));
  EXPECT_EQ(page.topIndex, 53);
  expectScreenRestored();
}

TEST_F(HelpViewerTest, OnlyEscClosesAndOtherKeysChangeNothing) {
  HelpPage& page = pages.helpTextEditorKeys;
  const std::size_t first =
      show(page, "{Down}{Enter}{F1}a{Tab}{Backspace}{Left}{Home}{CtrlPgDn}{F10}{Esc}");
  for (std::size_t key = 2; key <= 10; ++key)
    EXPECT_EQ(frameAtKey(first + key).screen, frameAtKey(first + 1).screen) << key;
  EXPECT_EQ(page.topIndex, 1);
  expectScreenRestored();
}

TEST_F(HelpViewerTest, APageOpensWhereItWasLeft) {
  HelpPage& page = pages.helpArithmetic;
  show(page, "{PgDn}{Down}{Esc}");
  // The page was left at 16 + 1 = 17. The first frame of the second showing must already start
  // there, before Up moves it to 16.
  const std::size_t again = show(page, "{Up}{Esc}");
  expectLinesShown(frameAtKey(again).screen, page, 17);
  expectLinesShown(frameAtKey(again + 1).screen, page, 16);
  // The other pages keep their own positions.
  const std::size_t other = show(pages.helpArchitecture, "{Esc}");
  expectLinesShown(frameAtKey(other).screen, pages.helpArchitecture, 0);
  expectScreenRestored();
}

TEST_F(HelpViewerTest, TheCodeEditorPageDoesNotScrollAndHasNoScrollBar) {
  HelpPage& page = pages.helpCodeEditorKeys;
  const std::size_t first = show(page, "{Down}{PgDn}{Up}{PgUp}{Esc}");
  for (std::size_t key = 1; key <= 4; ++key)
    EXPECT_EQ(frameAtKey(first + key).screen, frameAtKey(first).screen) << key;
  const ScreenCells& frame = frameAtKey(first).screen;
  expectLinesShown(frame, page, 0);
  EXPECT_EQ(rowText(frame, kLastRow, kInteriorLeft, 64), std::string(64, ' '));
  // With no scroll bar the column shows the plain border in the frame's colour 7F.
  for (int row = kInteriorTop; row <= kLastRow; ++row)
    EXPECT_EQ(rowText(frame, row, kScrollBarColumn, 1) + rowAttrs(frame, row, kScrollBarColumn, 1),
              "║7Fx1")
        << row;
  EXPECT_EQ(page.topIndex, 0);
  expectScreenRestored();
}

TEST_F(HelpViewerTest, WithoutRoomOnTheWindowStackNothingIsShownAndNoKeyRead) {
  // Two full-screen windows use up the stack, so the help window no longer fits. ASSERT is needed,
  // as the rest means nothing if either fails to open.
  ASSERT_TRUE(windows.openWindow(makeRect(0, 0, 79, 24)));
  ASSERT_TRUE(windows.openWindow(makeRect(0, 0, 79, 24)));
  const ScreenCells covered = console.state().screen;
  const int used = stack.usedBytes();
  backend.typeScript("{Esc}");
  showHelpPage(windows, pages.helpInstructionSet);
  // The Esc is still waiting, which shows that the viewer returned without reading a key.
  EXPECT_EQ(backend.keysLeft(), 1u);
  EXPECT_EQ(console.state().screen, covered);
  EXPECT_EQ(stack.usedBytes(), used);
  windows.closeWindow();
  windows.closeWindow();
  EXPECT_TRUE(stack.empty());
}

// The markup and the ends of lines and text, on pages of their own; a "~" without a
// digit after it shows as itself and never reaches past the text.
TEST_F(HelpViewerTest, DrawingFollowsTheMarkupAndStaysInsideTheText) {
  // Six longer than a row. The part past column 64 is not drawn, but the ~1 behind it still sets
  // the colour of the next row.
  const std::string longLine(70, 'x');
  struct Case {
    const char* name;
    std::string text;
    const char* rows[3][2];  // text without trailing blanks, attributes
  } cases[] = {
      {"switches", "a~1b~2c~3d~4e~0f\x1A", {{"abcdef", "70x1 7Ex1 74x1 7Ax1 7Fx1 70x59"}, {"", "70x64"}}},
      {"colour carries to the next row", "~2a\r\nb~0c\x1A",
       {{"a", "74x64"}, {"bc", "74x1 70x63"}, {"", "70x64"}}},
      {"no digit", "~x~~\r\n~\x1A~1hidden",
       {{"~x~~", "70x64"}, {"~", "70x64"}, {"", "70x64"}}},
      {"no end byte", "end~", {{"end~", "70x64"}, {"", "70x64"}}},
      {"slot past the colour set", "~7q~0r\x1A", {{"qr", "07x1 70x63"}}},
      {"long line", longLine + "~1\r\ny\x1A",
       {{"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "70x64"},
        {"y", "7Ex64"}}},
  };
  for (const Case& c : cases) {
    HelpPage page;
    page.text = c.text;
    drawHelpText(console, page);
    // Rows left out of a case are null pointers and end the loop.
    for (int row = 0; row < 3 && c.rows[row][0]; ++row) {
      std::string text = rowText(screen(), kInteriorTop + row, kInteriorLeft, 64);
      text.erase(text.find_last_not_of(' ') + 1);
      EXPECT_EQ(text, c.rows[row][0]) << c.name << " row " << row;
      EXPECT_EQ(rowAttrs(screen(), kInteriorTop + row, kInteriorLeft, 64), c.rows[row][1])
          << c.name << " row " << row;
    }
    // substr(2) drops the two colour digits: the bottom row must be one run of 64 cells, in
    // whichever colour the text ended.
    EXPECT_EQ(rowAttrs(screen(), kLastRow, kInteriorLeft, 64).substr(2), "x64") << c.name;
    EXPECT_EQ(helpMaxTop(page), 0) << c.name;
  }
}

// Every page drawn from every scroll position, down and back up: the rows always show
// the lines from `topIndex` on, and the way up ends where the way down began.
TEST_F(HelpViewerTest, ScrollingWalksEveryPageExactly) {
  for (HelpPage* page : pages.all()) {
    const int maxTop = helpMaxTop(*page);
    // Two scrolls more than there are positions to move, so the stop at the end is tried as well;
    // the way up does the same at the top.
    for (int step = 0; step <= maxTop + 1; ++step) {
      drawHelpText(console, *page);
      expectLinesShown(screen(), *page, page->topIndex);
      helpScrollDown(*page);
    }
    EXPECT_EQ(page->topIndex, maxTop);
    for (int step = 0; step <= maxTop + 1; ++step) {
      helpScrollUp(*page);
      drawHelpText(console, *page);
      expectLinesShown(screen(), *page, page->topIndex);
    }
    EXPECT_EQ(page->topIndex, 0);
    // topLine is kept beside topIndex and must return to 0 with it, or the two would disagree
    // about where the page starts.
    EXPECT_EQ(page->topLine, 0u);
  }
}

}  // namespace
}  // namespace tivelka

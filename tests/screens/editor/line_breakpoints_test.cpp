/*
 * Checks that breakpoint marks follow their lines through edits, agree with the cells a
 * translation gave those lines, and colour their rows. The tests load a text with the cursor and
 * block marked in it, set marks by call or by Ctrl-F8, send keys and read the marks back as line
 * numbers counted from 0. The cell test takes one text through translated, edited and translated
 * again, so its steps depend on their order.
 */
#include "editor/line_breakpoints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/editor/editor_display.h"
#include "screens/editor/editor_test_support.h"
#include "support/screen_text.h"

namespace tivelka {
namespace {

using test::rowAttrs;

struct LineBreakpointsTest : ::testing::Test, test::EditorFixture {};

// A breakpoint on line 2 ("l2") and an edit: where the mark is afterwards.
TEST_F(LineBreakpointsTest, TheMarkMovesWithItsLineAndGoesWithIt) {
  struct Case {
    const char* name;
    const char* text;  // marked text: the cursor, and a block to delete
    const char* keys;
    std::vector<int32_t> marked;
  } cases[] = {
      {"a line inserted above", "l0\n‸l1\nl2\nl3", "{Enter}", {3}},
      {"a line break typed at the start of the marked line", "l0\nl1\n‸l2\nl3", "{Enter}", {3}},
      {"the marked line split in two", "l0\nl1\nl‸2\nl3", "{Enter}", {2}},
      {"a character typed at its start", "l0\nl1\n‸l2\nl3", "x", {2}},
      {"its first character deleted", "l0\nl1\n‸l2\nl3", "{Del}", {2}},
      {"a line deleted above", "l0\n‸l1\nl2\nl3", "{CtrlY}", {1}},
      {"the marked line deleted", "l0\nl1\n‸l2\nl3", "{CtrlY}", {}},
      {"the line below deleted", "l0\nl1\nl2\n‸l3", "{CtrlY}", {2}},
      {"joined to the line above", "l0\nl1‸\nl2\nl3", "{Del}", {1}},
      {"a block of whole lines around it deleted", "l0\n«l1\nl2\n»l3", "{CtrlDel}", {}},
      {"a block ending inside it deleted", "l0\nl«1\nl»2\nl3", "{CtrlDel}", {1}},
      {"a block above it deleted", "«l0\nl1\n»l2\nl3", "{CtrlDel}", {0}},
      {"a block from the line above to its end deleted", "l0\nl«1\nl2»\nl3", "{CtrlDel}", {}},
      {"a block from the line above to the text's end deleted", "l0\nl«1\nl2\nl3»", "{CtrlDel}", {}},
      {"the text of the marked last line deleted, the line kept", "l0\nl1\n‸l2", "{CtrlY}", {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.text);
    toggleLineBreakpoint(ed, 2);
    run(c.keys);
    EXPECT_EQ(markedLines(ed), c.marked);
  }
}

TEST_F(LineBreakpointsTest, CtrlF8TogglesTheCursorsLineAndNewTextsHaveNone) {
  load("l0\nl1\n‸l2");
  run("{CtrlF8}{Up}{Up}{CtrlF8}");
  EXPECT_EQ(markedLines(ed), (std::vector<int32_t>{0, 2}));
  run("{Down}{Down}{CtrlF8}");
  EXPECT_EQ(markedLines(ed), (std::vector<int32_t>{0}));
  EXPECT_TRUE(isLineMarked(ed, 0));
  editorRequest(editor, reqClear);
  EXPECT_TRUE(markedLines(ed).empty()) << "New and Open start without breakpoints";
}

// Lines 1 and 2 gave cells 5 and 7 (line 2 also 8), lines 0 and 3 none.
TEST_F(LineBreakpointsTest, WhileTheTextIsAsTranslatedAMarkStandsOnItsLinesFirstCell) {
  load("l0\nl1\nl2\n‸l3");
  EXPECT_FALSE(editor.reqTakeLineCells({std::nullopt, 5, 7, std::nullopt}));
  using Cells = std::vector<uint8_t>;
  using Lines = std::vector<int32_t>;
  EXPECT_EQ(toggleLineBreakpoint(ed, 1), LineMarkChange::set);
  EXPECT_EQ(toggleLineBreakpoint(ed, 0), LineMarkChange::refused) << "a line without a cell";
  EXPECT_EQ(editor.reqMarkedCells(), Cells{5});
  // Marks set and taken away through a line's first cell, as the code editor does.
  EXPECT_TRUE(editor.reqMarkLineOfCell(7, true));
  EXPECT_FALSE(editor.reqMarkLineOfCell(8, true)) << "no line's first cell";
  EXPECT_EQ(markedLines(ed), (Lines{1, 2}));
  EXPECT_EQ(editor.reqMarkedCells(), (Cells{5, 7}));
  EXPECT_TRUE(editor.reqMarkLineOfCell(5, false));
  EXPECT_EQ(markedLines(ed), Lines{2});

  // A changed text has no cells until it is translated again, and its marks wait for
  // that translation, which drops those on lines without a cell.
  run("x");
  EXPECT_TRUE(editor.reqMarkedCells().empty());
  EXPECT_FALSE(editor.reqMarkLineOfCell(7, false));
  EXPECT_EQ(toggleLineBreakpoint(ed, 0), LineMarkChange::set);
  EXPECT_EQ(toggleLineBreakpoint(ed, 3), LineMarkChange::set);
  ed.CHANGED = kChangedSinceSaved;  // as a translation leaves it
  EXPECT_TRUE(editor.reqTakeLineCells({std::nullopt, 5, 7, 9}));
  EXPECT_EQ(markedLines(ed), (Lines{2, 3}));
  EXPECT_EQ(editor.reqMarkedCells(), (Cells{7, 9}));
  EXPECT_EQ(toggleLineBreakpoint(ed, 2), LineMarkChange::cleared);

  editorRequest(editor, reqClear);
  EXPECT_EQ(toggleLineBreakpoint(ed, 0), LineMarkChange::set) << "a new text has no cells";
}

TEST_F(LineBreakpointsTest, AMarkedRowHasItsOwnColorUnderTheBlockAndTheExecutionLine) {
  load("l0\n«l1\nl»2\nl3\nl‸4");
  toggleLineBreakpoint(ed, 2);
  toggleLineBreakpoint(ed, 4);
  drawText(console, ed);
  // A reference to the console's live screen, so the checks after showExecLine see the new
  // colours; a copy would still hold the old ones.
  const ScreenCells& shown = console.state().screen;
  EXPECT_EQ(rowAttrs(shown, 3, 1, 64), "71x64") << "an unmarked row in the block";
  EXPECT_EQ(rowAttrs(shown, 4, 1, 64), "71x1 5Fx63") << "the block wins where it meets the mark";
  EXPECT_EQ(rowAttrs(shown, 5, 1, 64), "1Ex64");
  EXPECT_EQ(rowAttrs(shown, 6, 1, 64), "5Fx64");
  showExecLine(windows, ed);
  EXPECT_EQ(rowAttrs(shown, 6, 1, 64), "20x64") << "the execution line wins";
  EXPECT_EQ(rowAttrs(shown, 4, 1, 64), "71x1 5Fx63");
}

}  // namespace
}  // namespace tivelka

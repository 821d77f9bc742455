// The editor window on the screen: whole rows, cells and attributes.

#include "screens/editor/editor_display.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/cursor_moves.h"
#include "screens/editor/editor_test_support.h"
#include "base/cp866.h"
#include "support/screen_text.h"

namespace tivelka {
namespace {

using test::rowAttrs;
using test::rowText;

// GoogleTest makes a new object for each test, so text and screen start fresh. The window takes
// rows 1 to 18 and columns 0 to 65, its text rows 2 to 17 and columns 1 to 64; the expected rows
// below rest on that.
struct EditorDisplayTest : ::testing::Test, test::EditorFixture {
  const ScreenCells& shown() const { return backend.screen(); }
};

// Counts glyphs, not bytes: a frame character takes several bytes in UTF-8. A count of 0 gives an
// empty string, which the column bar test needs for a thumb at either end.
std::string repeat(std::string_view glyph, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += glyph;
  return out;
}

TEST_F(EditorDisplayTest, TheFreshWindowHasItsFrameTitleStatusAndScrollBars) {
  editorRequest(editor, reqDraw);
  console.present();
  // 66 cells: two corners, 26 dashes on either side and the 12 cells of the title with its blanks.
  EXPECT_EQ(rowText(shown(), 1, 0, 66), "╔" + repeat("═", 26) + " NONAME.ZKS " + repeat("═", 26) + "╗");
  EXPECT_EQ(rowAttrs(shown(), 1, 0, 66), "1Fx66");
  EXPECT_EQ(rowText(shown(), 2, 0, 66), "║" + repeat(" ", 64) + "▲");
  EXPECT_EQ(rowAttrs(shown(), 2, 0, 66), "1Fx1 1Ex64 31x1");
  EXPECT_EQ(rowText(shown(), 3, 65, 1), "■");  // an empty range puts the thumb first
  EXPECT_EQ(rowText(shown(), 4, 65, 1), "▒");
  EXPECT_EQ(rowText(shown(), 17, 0, 66), "║" + repeat(" ", 64) + "▼");
  EXPECT_EQ(rowText(shown(), 18, 0, 66),
            "╚" + repeat("═", 5) + " 0:0 " + repeat("═", 8) + "◄■" + repeat("▒", 41) + "►══╝");
  // The column bar is cells 19 to 62: two arrows and a track of 42, in which the thumb takes one
  // cell.
  EXPECT_EQ(rowAttrs(shown(), 18, 0, 66), "1Fx19 31x44 1Fx3");
}

TEST_F(EditorDisplayTest, TypingShowsTheTextTheChangeMarkAndTheStatus) {
  editorRequest(editor, reqDraw);
  run("LDA (X)");
  EXPECT_EQ(rowText(shown(), 2, 0, 66), "║LDA (X)" + repeat(" ", 57) + "▲");
  EXPECT_EQ(rowText(shown(), 18, 0, 12), "╚══☼══ 0:7 ═");
  // Seven characters typed, plus one for the frame's left column.
  EXPECT_EQ(backend.cursor().column, 8);
  EXPECT_EQ(backend.cursor().row, 2);
  EXPECT_EQ(backend.cursor().shapeStart, kInsertCursorStart);
}

// One Ins is enough, as the record starts in insert mode.
TEST_F(EditorDisplayTest, OverwriteModeShowsTheFullBlockCursor) {
  run("{Ins}");
  EXPECT_EQ(backend.cursor().shapeStart, kOverwriteCursorStart);
  EXPECT_EQ(backend.cursor().shapeEnd, kOverwriteCursorEnd);
}

// A block from the middle of line 1 to the middle of line 3: the rows it covers take
// the block colour up to their end, the last one only up to the block's end.
TEST_F(EditorDisplayTest, TheBlockIsShownInItsColorUpToTheRowEnds) {
  load("aaaa\nbb«bb\ncccc\ndd»dd");
  // An empty script types nothing: the editor draws itself and the run ends at its first wait for
  // a key.
  run("");
  EXPECT_EQ(rowAttrs(shown(), 2, 1, 64), "1Ex64");
  EXPECT_EQ(rowAttrs(shown(), 3, 1, 64), "1Ex2 71x62");
  EXPECT_EQ(rowAttrs(shown(), 4, 1, 64), "71x64");
  EXPECT_EQ(rowAttrs(shown(), 5, 1, 64), "71x2 1Ex62");
}

TEST_F(EditorDisplayTest, TheViewScrollsSidewaysAtTheWindowEdges) {
  std::string line;
  for (int i = 0; i < 100; ++i) line += char('0' + i % 10);
  load("‸" + line);
  std::string script;
  for (int i = 0; i < 64; ++i) script += "{Right}";
  run(script);
  // Column 64 is one past the last window column, 63, so the view moves by a single column and the
  // cursor stays at the edge.
  EXPECT_EQ(ed.HOR_OFF, 1);
  EXPECT_EQ(ed.CURS_X, 63);
  EXPECT_EQ(rowText(shown(), 2, 1, 64), line.substr(1, 64));
  EXPECT_EQ(rowText(shown(), 18, 6, 8), " 0:64 ══");
  script.clear();
  for (int i = 0; i < 63; ++i) script += "{Left}";
  run(script);
  EXPECT_EQ(ed.HOR_OFF, 1);
  EXPECT_EQ(ed.CURS_X, 0);
  run("{Left}");
  EXPECT_EQ(ed.HOR_OFF, 0);
  EXPECT_EQ(rowText(shown(), 2, 1, 64), line.substr(0, 64));
  run("{End}");
  // The cursor goes to column 100, past the last character, so the view starts at 100 - 63 = 37.
  // It shows the last 63 characters and the blank under the cursor.
  EXPECT_EQ(ed.HOR_OFF, 37);
  EXPECT_EQ(rowText(shown(), 2, 1, 64), line.substr(37) + " ");
}

// Window column 0 with the view scrolled: Left and BackSpace scroll back one column.
TEST_F(EditorDisplayTest, AtTheFirstWindowColumnLeftAndBackspaceScrollTheViewBack) {
  std::string line;
  for (int i = 0; i < 70; ++i) line += char('a' + i % 26);
  std::string toWindowColumn0;
  for (int i = 0; i < 63; ++i) toWindowColumn0 += "{Left}";
  std::string pastTheEnd;  // from the line's end until its length is window column 0
  for (int i = 0; i < 63; ++i) pastTheEnd += "{Right}";
  // End puts the cursor at column 70 with HOR_OFF 7. 63 Lefts bring it to column 7, where
  // Backspace takes out character 6. With 63 Rights first, HOR_OFF reaches 70, so the last Left
  // lands on 69.
  const struct {
    std::string script;
    std::string text;  // the line's characters after the keys
    int horOff, cursOff;
  } cases[] = {
      {"{End}" + toWindowColumn0 + "{Backspace}", line.substr(0, 6) + line.substr(7), 6, 6},
      {"{End}" + pastTheEnd + toWindowColumn0 + "{Left}", line, 69, 69},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script.substr(0, 40));
    load("‸" + line);
    run(c.script);
    EXPECT_EQ(std::string(ed.text()), c.text + "\x1A");
    EXPECT_EQ(ed.CURS_X, 0);
    EXPECT_EQ(ed.HOR_OFF, c.horOff);
    EXPECT_EQ(ed.CUR_OFF, c.cursOff);
    EXPECT_EQ(rowText(shown(), 2, 1, 1), c.text.substr(size_t(c.horOff), 1));
  }
}

// Trailing blanks in the block show in its colour; a move that trims them away shows
// the row as the text now is.
TEST_F(EditorDisplayTest, AVerticalMoveThatTrimsBlanksInTheBlockShowsTheRowAnew) {
  // The text is a single line, so neither key has a line to go to; the two blanks are trimmed all
  // the same, and the block's four cells become two.
  for (const char* key : {"{Up}", "{Down}"}) {
    SCOPED_TRACE(key);
    load("x«ab··»‸");
    run("");
    EXPECT_EQ(rowAttrs(shown(), 2, 1, 64), "1Ex1 71x4 1Ex59");
    run(key);
    EXPECT_EQ(rowAttrs(shown(), 2, 1, 64), "1Ex1 71x2 1Ex61");
  }
}

// The column bar's range is 1024 columns: further right its thumb leaves the track.
TEST_F(EditorDisplayTest, TheColumnBarShowsNoThumbFarRight) {
  // The expected cells fit column * 41 / 1024, rounded down: 64 gives 2 and 1048 gives 41, the
  // last track cell, while 1049 gives 42, one past it.
  const struct {
    int column;
    int thumb;  // track cell, or -1 for none
  } cases[] = {{0, 0}, {64, 2}, {1024, 41}, {1048, 41}, {1049, -1}, {5000, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    // Sets the record directly, without a text that long; the column is HOR_OFF + CURS_X, so 1024
    // becomes 961 + 63.
    ed.HOR_OFF = c.column - 63 > 0 ? c.column - 63 : 0;
    ed.CURS_X = c.column - ed.HOR_OFF;
    editorRequest(editor, reqDraw);
    console.present();
    std::string track = repeat("▒", 42);
    if (c.thumb >= 0) track = repeat("▒", c.thumb) + "■" + repeat("▒", 41 - c.thumb);
    EXPECT_EQ(rowText(shown(), 18, 19, 44), "◄" + track + "►");
  }
}

TEST_F(EditorDisplayTest, ARowShorterThanTheOffsetIsBlankAndATabShowsAsABlank) {
  load("ab\n\tx\n" + std::string(80, 'y') + "‸");
  // The cursor at column 80 puts the view at column 17, beyond the ends of the first two lines.
  run("{End}");
  EXPECT_EQ(rowText(shown(), 2, 1, 64), repeat(" ", 64));
  EXPECT_EQ(rowText(shown(), 3, 1, 64), repeat(" ", 64));
  run("{Home}");
  EXPECT_EQ(rowText(shown(), 3, 1, 3), " x ");
}

TEST_F(EditorDisplayTest, APendingMessageShowsAwayFromTheCursorUntilAKey) {
  load("ab\ncd‸");
  editor.reqSetMessage("Ошибка"_cp866);
  run("x");
  EXPECT_EQ(rowText(frameAtKey(0).screen, 2, 1, 64), "Ошибка" + repeat(" ", 58));
  EXPECT_EQ(rowAttrs(frameAtKey(0).screen, 2, 1, 64), "4Fx64");
  EXPECT_EQ(rowText(shown(), 2, 1, 3), "ab ");
  EXPECT_EQ(test::markedText(ed), "ab\ncd‸") << "the key that ends the message is not typed";

  goToOffset(ed, 0);
  editor.reqSetMessage("Ошибка"_cp866);
  run("x");
  // With the cursor on the first text row the message moves to the last one, row 17. Frame numbers
  // go on from the first run, so this run's first wait is not frame 0.
  EXPECT_EQ(rowText(frameAtKey(2).screen, 17, 1, 6), "Ошибка");
  EXPECT_EQ(rowAttrs(shown(), 17, 1, 64), "1Ex64");
}

TEST_F(EditorDisplayTest, TheExecutionLineIsHighlightedOnTheCursorsRow) {
  load("LDA (X)\nHLT");
  editorRequest(editor, reqDraw);
  // Offset 9 is the start of "HLT": 7 characters and a CR LF come before it.
  editor.reqGoToOffset(9);
  editorRequest(editor, reqShowExecLine);
  console.present();
  EXPECT_EQ(rowAttrs(shown(), 3, 0, 66), "1Fx1 20x64 31x1");
  EXPECT_EQ(rowText(shown(), 3, 1, 3), "HLT");
  EXPECT_EQ(rowText(shown(), 18, 6, 5), " 1:0 ");
  // The highlight lasts until the text is next drawn: a redraw gives the row its plain colour
  // again.
  editorRequest(editor, reqRedrawText);
  console.present();
  EXPECT_EQ(rowAttrs(shown(), 3, 0, 66), "1Fx1 1Ex64 31x1");
}

TEST_F(EditorDisplayTest, KeysTypedAheadAreDrawnOnceWhenNoneIsWaiting) {
  std::string script;
  for (int i = 0; i < 300; ++i) script += char('a' + i % 26);
  run(script);
  // While keys are waiting the editor puts off drawing; a present for each key would make some 300
  // of them.
  EXPECT_LE(backend.presents(), 2);
  // 300 characters and the terminator.
  EXPECT_EQ(ed.SIZE, 301);
  // The view starts at 300 - 63 = 237, and 237 % 26 = 3 is 'd'.
  EXPECT_EQ(rowText(shown(), 2, 1, 3), "def");  // the view shows columns 237 on
  EXPECT_EQ(rowText(shown(), 18, 6, 7), " 0:300 ");
}

}  // namespace
}  // namespace tivelka

/*
 * Drives the editor of the machine's memory by scripted keys and compares the window with the
 * memory, and the cursor with the editor's own position. The memory is shown as two pages of 128
 * cells, each with 8 columns of 16 cells that run downwards, and a cell shows its address and
 * three hex digits. A test places the cursor, runs the key loop until a key leaves it, and then
 * checks the cells, the position and the screen. The last tests cover the popup with all cells at
 * once and the breakpoint marks, which belong either to a cell or to a line of the text.
 */
#include "screens/translate/memory_editor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/headless_backend.h"
#include "support/fake_editor.h"
#include "support/screen_fixture.h"
#include "support/screen_text.h"

namespace tivelka {
namespace {

using test::rowAttrs;
using test::rowText;

// Writes exactly the given number of low hex digits, the highest first, and drops everything above
// them: F123h with 3 digits gives 123, which is also how the window must show such a word.
std::string hex(unsigned value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  return text;
}

// A row of the editor window as it must look, frame included.
std::string expectedPageRow(const MemoryCells& memory, int page, int row) {
  std::string text = "║";
  for (int column = 0; column < 8; ++column) {
    // Addresses grow down a column first: page 1, column 2, row 5 is 128 + 32 + 5 = 165, or A5h.
    const int address = 128 * page + 16 * column + row;
    text += " " + hex(address, 2) + " " + hex(memory[address], 3) + " ";
  }
  return text + "║";
}

// The context is built from the members above it, so it has to stay after them. It works on these
// same objects, which lets a test change the memory or the marks directly and see the editor's
// changes there.
struct MemoryEditorTest : ::testing::Test, test::ScreenFixture {
  MachineState machine;
  MemoryEditor editor;
  test::FakeEditor text;
  Breakpoints breakpoints;
  CodeEditor context{windows, machine, editor, text, breakpoints};

  // Fills the screen with a character that the editor does not draw, so that anything outside its
  // window or not drawn at all shows up as x.
  void SetUp() override { console.state().screen.fill(makeCell('x', 0x1E)); }

  // Digits count from 1, the leftmost, to 3. Setting the two fields is not enough:
  // placeMemoryCursor brings the rest of the editor's state, such as the shown page, into line
  // with them.
  void placeAt(int cell, int digit) {
    editor.cursorCell = cell;
    editor.cursorDigit = digit;
    placeMemoryCursor(editor);
  }
  // Draws the window, then runs the key loop over the script until F7 leaves it.
  EditorExitCode edit(std::string_view script) {
    // The window is drawn before the loop starts, because the page may have changed since the last
    // drawing. If a key of the script leaves the loop early, the F7 stays in the queue for the
    // next read.
    memoryEditorRequest(context, memDraw);
    backend.typeScript(script);
    backend.typeScript("{F7}");
    return memoryEditorRequest(context, memEdit);
  }
  // The shown window matches the memory and the editor's page, and the cursor stands
  // on the editor's digit.
  void expectWindowShowsMemory(const ScreenCells& shown, const CursorView& cursor) {
    EXPECT_EQ(rowText(shown, 1, 20, 25),
              "═ Память ЭВМ. Страница " + std::to_string(editor.memoryPage) + " ");
    for (int row = 0; row < 16; ++row)
      ASSERT_EQ(rowText(shown, 2 + row, 0, 66), expectedPageRow(machine.memory, editor.memoryPage, row))
          << "row " << row;
    const int onPage = editor.cursorCell % 128;
    EXPECT_EQ(editor.memoryPage, editor.cursorCell / 128);
    // For cell 93h, digit 2, the cell is 13h on its page, so column 1, row 3: the cursor stands at
    // column 1 + 8 + 3 + 2 = 14, row 2 + 3 = 5.
    EXPECT_EQ(cursor.column, 1 + 8 * (onPage / 16) + 3 + editor.cursorDigit);
    EXPECT_EQ(cursor.row, 2 + onPage % 16);
    EXPECT_TRUE(cursor.visible);
  }
};

TEST_F(MemoryEditorTest, TheWindowWithItsFrameTitleAndColors) {
  machine.memory[0x00] = 0x010;
  machine.memory[0x7F] = 0xF123;  // bits above the word are not shown
  memoryEditorRequest(context, memDraw);
  EXPECT_EQ(rowText(screen(), 1, 0, 67), "╔════════════════════ Память ЭВМ. Страница 0 ════════════════════╗x");
  // The runs add up to the full width, 21 + 24 + 21 for the window, and one x beyond it keeps the
  // attribute of the fill.
  EXPECT_EQ(rowAttrs(screen(), 1, 0, 67), "81x21 8Ex24 81x21 1Ex1");
  EXPECT_EQ(rowText(screen(), 2, 0, 66),
            "║ 00 010  10 000  20 000  30 000  40 000  50 000  60 000  70 000 ║");
  EXPECT_EQ(rowAttrs(screen(), 2, 0, 10), "81x1 87x1 8Ex2 87x1 8Fx3 87x2");
  EXPECT_EQ(rowText(screen(), 17, 58, 8), "7F 123 ║");
  EXPECT_EQ(rowText(screen(), 18, 0, 67), "╚" + [] {
    std::string line;
    for (int i = 0; i < 64; ++i) line += "═";
    return line;
  }() + "╝x");
  EXPECT_EQ(rowText(screen(), 19, 0, 3), "xxx");
}

// Left and Right go digit by digit and then 16 cells on, to the nearest digit of the neighbouring
// column. Up and Down go cell by cell, so from 10h Up leads to 0Fh at the foot of the column
// before. These four stop at the edge of the page even where the other page continues, as from 7Fh
// or 80h.
TEST_F(MemoryEditorTest, CursorKeysStopAtThePageEdges) {
  struct Case {
    int cell, digit;
    const char* keys;
    int endCell, endDigit;
  };
  const Case cases[] = {
      {0, 3, "{Right}", 16, 1},       {0x75, 3, "{Right}", 0x75, 3},  // column 7
      {0x10, 1, "{Left}", 0x00, 3},   {0x05, 1, "{Left}", 0x05, 1},   // column 0
      {0x10, 2, "{Up}", 0x0F, 2},     {0x00, 2, "{Up}", 0x00, 2},
      {0x0F, 3, "{Down}", 0x10, 3},   {0x7F, 1, "{Down}", 0x7F, 1},
      {0xFF, 1, "{Down}", 0xFF, 1},   {0x80, 1, "{Up}", 0x80, 1},     // page 1 stays page 1
      {0x93, 2, "{Home}", 0x80, 1},   {0x13, 2, "{End}", 0x7F, 1},
      {0x23, 3, "{PgDn}", 0xA3, 3},   {0xA3, 2, "{PgUp}", 0x23, 2},
      {0x23, 3, "{PgUp}", 0x23, 3},   {0xA3, 2, "{PgDn}", 0xA3, 2},
      {0x23, 3, "{CtrlPgDn}", 0xFF, 1}, {0xA3, 2, "{CtrlPgUp}", 0x00, 1},
      {0x23, 3, "{CtrlPgUp}", 0x00, 1}, {0xA3, 2, "{CtrlPgDn}", 0xFF, 1},
  };
  for (const Case& c : cases) {
    placeAt(c.cell, c.digit);
    edit(c.keys);
    EXPECT_EQ(editor.cursorCell, c.endCell) << c.keys << " from " << c.cell;
    EXPECT_EQ(editor.cursorDigit, c.endDigit) << c.keys << " from " << c.cell;
    expectWindowShowsMemory(backend.screen(), backend.cursor());
    // Moving around must not count as a change of the code.
    EXPECT_FALSE(editor.codeUnsaved);
  }
}

// A digit replaces the one under the cursor and moves on, after the third to the next cell. A
// space acts as 0: on digit 2 it turns 7FFh into 70Fh. Backspace first moves back and then clears
// the digit it lands on, so from digit 3 FFFh becomes F0Fh.
TEST_F(MemoryEditorTest, DigitsAndBackspaceEditTheCellUnderTheCursor) {
  struct Case {
    int cell, digit;
    uint16_t before;
    const char* keys;
    uint16_t after;  // of `cell`
    int endCell, endDigit;
  };
  const Case cases[] = {
      {0x05, 1, 0x000, "7FF", 0x7FF, 0x06, 1},
      {0x05, 2, 0x7FF, " ", 0x70F, 0x05, 3},
      {0x05, 1, 0xF000, "a", 0xA00, 0x05, 2},          // bits 12-15 go
      {0x7F, 1, 0x000, "12c", 0x12C, 0x80, 1},         // on to page 1
      {0xFF, 1, 0x000, "abc", 0xABC, 0xFF, 1},         // the last cell keeps the cursor
      {0x05, 3, 0xFFF, "{Backspace}", 0xF0F, 0x05, 2},
      {0x06, 1, 0xFFF, "{Backspace}", 0xFFF, 0x05, 3},  // clears digit 3 of cell 5
      {0x05, 2, 0xF123, "{Backspace}", 0x023, 0x05, 1},
  };
  for (const Case& c : cases) {
    machine.memory.fill(0xFFF);
    machine.memory[c.cell] = c.before;
    // Reset for each case, so that every one of them must set the flag by itself.
    editor.codeUnsaved = false;
    placeAt(c.cell, c.digit);
    edit(c.keys);
    EXPECT_EQ(machine.memory[c.cell], c.after) << c.keys << " on " << c.cell;
    EXPECT_EQ(editor.cursorCell, c.endCell) << c.keys << " on " << c.cell;
    EXPECT_EQ(editor.cursorDigit, c.endDigit) << c.keys << " on " << c.cell;
    EXPECT_TRUE(editor.codeUnsaved);
    expectWindowShowsMemory(backend.screen(), backend.cursor());
  }
}

TEST_F(MemoryEditorTest, TypingAcrossTheMiddleShowsTheOtherPageAndBackspaceReturns) {
  placeAt(0x7F, 1);
  edit("123");
  EXPECT_EQ(editor.memoryPage, 1);
  // Three digits are keys 0 to 2, so the frame at key 3 is the one shown while the loop waits for
  // F7, after the page has turned.
  expectWindowShowsMemory(frameAtKey(3).screen, frameAtKey(3).cursor);
  EXPECT_EQ(rowText(frameAtKey(3).screen, 1, 43, 1), "1");
  edit("{Backspace}");
  // The cursor stood on the first digit of 80h, so Backspace goes back over the page border and
  // clears the last digit of 7Fh: 123h becomes 120h.
  EXPECT_EQ(machine.memory[0x7F], 0x120);
  EXPECT_EQ(editor.cursorCell, 0x7F);
  EXPECT_EQ(editor.memoryPage, 0);
  expectWindowShowsMemory(backend.screen(), backend.cursor());
}

// There is no digit before this one, so the key has nothing to clear and must not mark the code as
// changed either.
TEST_F(MemoryEditorTest, BackspaceOnTheFirstDigitOfCellZeroChangesNothing) {
  machine.memory[0] = 0xABC;
  edit("{Backspace}");
  EXPECT_EQ(machine.memory[0], 0xABC);
  EXPECT_FALSE(editor.codeUnsaved);
  EXPECT_EQ(editor.cursorCell, 0);
  EXPECT_EQ(editor.cursorDigit, 1);
}

// Ins moves the cells from the cursor on up by one and puts 0 in the gap, which pushes the last
// cell out. Del moves them back down and fills the last cell with 0. Ins and Del therefore restore
// all cells but 255, whose old value is lost.
TEST_F(MemoryEditorTest, InsAndDelMoveTheCellsAboveTheCursor) {
  for (int cell = 0; cell < kMemoryCells; ++cell) machine.memory[cell] = uint16_t(cell);
  placeAt(10, 2);
  edit("{Ins}");
  EXPECT_EQ(machine.memory[9], 9);
  EXPECT_EQ(machine.memory[10], 0);
  EXPECT_EQ(machine.memory[11], 10);
  EXPECT_EQ(machine.memory[255], 254);
  EXPECT_TRUE(editor.codeUnsaved);
  expectWindowShowsMemory(backend.screen(), backend.cursor());
  edit("{Del}");
  for (int cell = 0; cell < 255; ++cell) ASSERT_EQ(machine.memory[cell], cell);
  EXPECT_EQ(machine.memory[255], 0);
  expectWindowShowsMemory(backend.screen(), backend.cursor());

  for (int cell = 0; cell < kMemoryCells; ++cell) machine.memory[cell] = uint16_t(cell);
  placeAt(0, 1);
  edit("{Ins}");  // the entry address moves like any other cell
  EXPECT_EQ(machine.memory[0], 0);
  EXPECT_EQ(machine.memory[1], 0);
  // Each cell held its own number: the 0 of cell 0 is now in cell 1 and the 1 of cell 1 in cell 2.
  EXPECT_EQ(machine.memory[2], 1);
}

TEST_F(MemoryEditorTest, FunctionKeysLeaveWithTheirCodesAndTheCursorIsKept) {
  struct Case {
    const char* key;
    EditorExitCode code;
  };
  const Case cases[] = {
      {"{F1}", exitHelp},  {"{F2}", exitSave},        {"{F3}", exitOpen},
      {"{F4}", exitDiagnostics}, {"{F5}", exitSwitchMode}, {"{F6}", exitViewCode},
      {"{F7}", exitNothing}, {"{F8}", exitDebug},     {"{F9}", exitRun},
      {"{F10}", exitMenu}, {"{ShiftF2}", exitSaveAs}, {"{AltX}", exitQuit},
  };
  placeAt(0x93, 2);
  // The loop sets a text window of its own while it runs. Each exit must put the caller's back,
  // whichever key caused it.
  const WindowState before = console.window();
  for (const Case& c : cases) {
    backend.typeScript(c.key);
    EXPECT_EQ(memoryEditorRequest(context, memEdit), c.code) << c.key;
    EXPECT_EQ(console.window().winLeft, before.winLeft) << "the window is given back";
    EXPECT_EQ(editor.cursorCell, 0x93);
    EXPECT_EQ(editor.cursorDigit, 2);
  }
}

TEST_F(MemoryEditorTest, ClearEmptiesTheMemoryAndGoesToCellZero) {
  machine.memory.fill(0x123);
  placeAt(0x93, 3);
  // Clearing resets the memory and the position but leaves the screen to a later draw request, so
  // the fill must still be there.
  memoryEditorRequest(context, memClear);
  for (uint16_t cell : machine.memory) ASSERT_EQ(cell, 0);
  EXPECT_EQ(editor.cursorCell, 0);
  EXPECT_EQ(editor.memoryPage, 0);
  EXPECT_EQ(rowText(screen(), 2, 0, 3), "xxx") << "nothing drawn";
}

TEST_F(MemoryEditorTest, RedrawingACellTouchesOnlyItsValueOnTheShownPage) {
  memoryEditorRequest(context, memDraw);
  console.setWindow(1, 2, 64, 17);
  const WindowState before = console.window();
  machine.memory[0x25] = 0x456;
  machine.memory[0xA5] = 0x789;
  memoryEditorRequest(context, memRedrawCell, 0x25);
  // 25h and A5h have the same place on their pages. Drawing this one while page 0 is shown would
  // put 789 over the 456 of cell 25h.
  memoryEditorRequest(context, memRedrawCell, 0xA5);  // on the other page
  EXPECT_EQ(rowText(screen(), 7, 17, 8), " 25 456 ");
  // Redrawing a cell happens in the middle of other output, so the caller's window and position
  // must come back unchanged.
  EXPECT_EQ(console.window(), before);
  placeAt(0xA5, 1);
  memoryEditorRequest(context, memDraw);
  EXPECT_EQ(rowText(screen(), 7, 17, 8), " A5 789 ");
}

// Sends 20 rounds of 200 random keys, none of which leaves the loop, and keeps memory and cursor
// from one round to the next. The invariant is that window, cursor and page always agree and that
// no key sets bits above the 12 of a word.
TEST_F(MemoryEditorTest, KeyStormsKeepTheWindowTrue) {
  const Key storm[] = {keys::kRight, keys::kLeft, keys::kUp, keys::kDown, keys::kHome,
                       keys::kEnd, keys::kPgUp, keys::kPgDn, keys::kCtrlPgUp, keys::kCtrlPgDn,
                       keys::kIns, keys::kDel, keys::kBackspace, Key{'7', 0}, Key{'f', 0},
                       Key{' ', 0}, Key{'z', 0}, keys::kCtrlIns, Key{0, 0x85}, keys::kEnter};
  // The generator has a fixed seed and its output is used directly, so every run of the test gets
  // the same keys and a failure can be repeated.
  std::mt19937 random(9);
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 200; ++i) backend.pushKey(storm[random() % std::size(storm)]);
    memoryEditorRequest(context, memDraw);
    backend.typeScript("{F7}");
    ASSERT_EQ(memoryEditorRequest(context, memEdit), exitNothing);
    // The last wait is the one for F7, so its frame shows the result of the whole round.
    const ShownFrame& last = backend.framesAtKeyWaits().back();
    expectWindowShowsMemory(last.screen, last.cursor);
    for (uint16_t cell : machine.memory) ASSERT_LE(cell, 0xFFF);
  }
}

TEST_F(MemoryEditorTest, ThePopupShowsEveryCellAndPutsTheScreenBack) {
  for (int cell = 0; cell < kMemoryCells; ++cell) machine.memory[cell] = uint16_t(0x100 + cell);
  memoryEditorRequest(context, memDraw);
  const ScreenCells before = screen();
  // This moves the editor to page 1 without drawing it. The popup must put back the pixels it
  // covered, still page 0, and not redraw the editor's page.
  placeAt(0x93, 2);
  const MemoryEditor editorBefore = editor;
  backend.typeScript("{Down}");
  memoryEditorRequest(context, memPopup);
  const ScreenCells& popup = frameAtKey(0).screen;
  EXPECT_EQ(rowText(popup, 2, 2, 73),
            "╔════════════════════════════ Память ЭВМ ═════════════════════════════╗xx");
  const std::string headers = "║    0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F    ║xx";
  EXPECT_EQ(rowText(popup, 3, 2, 73), headers);
  EXPECT_EQ(rowText(popup, 20, 2, 73), headers);
  // The header on top is the first hex digit of the address and the one at the sides the second,
  // so the top row holds cells 00h, 10h, 20h and so on. Each cell holds 100h plus its address.
  EXPECT_EQ(rowText(popup, 4, 2, 75),
            "║ 0 100 110 120 130 140 150 160 170 180 190 1A0 1B0 1C0 1D0 1E0 1F0 0 ║xxxx");
  EXPECT_EQ(rowAttrs(popup, 4, 2, 75), "81x1 87x1 8Ex1 87x1 8Fx3 87x1 8Fx3 87x1 8Fx3 87x1 "
                                      "8Fx3 87x1 8Fx3 87x1 8Fx3 87x1 8Fx3 87x1 8Fx3 87x1 "
                                      "8Fx3 87x1 8Fx3 87x1 8Fx3 87x1 8Fx3 87x1 8Fx3 87x1 "
                                      "8Fx3 87x1 8Fx3 87x1 8Fx3 87x1 8Ex1 87x1 81x1 07x2 1Ex2");
  // Cell 5Ch: grid column 5, row C, under header 5 and beside header C.
  EXPECT_EQ(rowText(popup, 16, 26, 3), "15C");
  EXPECT_EQ(rowText(popup, 16, 4, 1), "C");
  EXPECT_EQ(rowText(popup, 3, 27, 1), "5");
  // The shadow below the box starts two columns in, so the first two keep the attribute of the
  // fill.
  EXPECT_EQ(rowAttrs(popup, 22, 2, 73), "1Ex2 07x71");
  EXPECT_FALSE(frameAtKey(0).cursor.visible);
  EXPECT_EQ(screen(), before);
  // The Down that closes the popup must not reach the editor and move its cursor.
  EXPECT_EQ(editor.cursorCell, editorBefore.cursorCell);
  EXPECT_EQ(editor.layout, layoutPages);
  EXPECT_EQ(backend.keysLeft(), 0u) << "the key that closes it is consumed";
}

TEST_F(MemoryEditorTest, CtrlF8MarksTheCursorsCellAndCtrlF9RunsToIt) {
  placeAt(0x93, 2);
  machine.memory[0x93] = 0xABC;
  // The first key marks 93h. The pair on 92h sets a mark and takes it away, and PgUp then leaves
  // the other page on the screen.
  EXPECT_EQ(edit("{CtrlF8}{Up}{CtrlF8}{CtrlF8}{PgUp}"), exitNothing);
  EXPECT_TRUE(breakpoints.cells.test(0x93));
  EXPECT_FALSE(breakpoints.cells.test(0x92)) << "set and cleared again";
  EXPECT_EQ(breakpoints.cells.count(), 1u);
  // Cell 93h stands in column 1, row 3 of page 1.
  EXPECT_EQ(rowAttrs(console.state().screen, 5, 10, 6), "8Ex2 87x1 8Fx3") << "page 0 is shown";
  EXPECT_EQ(edit("{PgDn}"), exitNothing);
  EXPECT_EQ(rowText(console.state().screen, 5, 10, 6), "93 ABC");
  // A mark changes only the colours of the address, to 5F; the digits keep theirs.
  EXPECT_EQ(rowAttrs(console.state().screen, 5, 10, 6), "5Fx2 87x1 8Fx3");
  EXPECT_EQ(edit("{CtrlF9}"), exitRunToCursor);
  memoryEditorRequest(context, memClear);
  EXPECT_TRUE(breakpoints.cells.none()) << "New and Open clear them";
}

// Cells 3 and 5 are the first cells of lines of the text, whose marks show on them.
TEST_F(MemoryEditorTest, CtrlF8OnALinesFirstCellMarksTheLineAndOnAMarkedCellTakesItsMarksAway) {
  text.lineFirstCells = {3, 5};
  text.markedCells = {5};
  memoryEditorRequest(context, memDraw);
  EXPECT_EQ(rowAttrs(screen(), 2 + 5, 2, 6), "5Fx2 87x1 8Fx3") << "the line's mark";
  placeAt(3, 1);
  // Visits three cells in turn: 3 starts an unmarked line, 5 a marked one, and 6 starts none. The
  // first two keys therefore act on the text's marks and the third on the breakpoints' cells.
  edit("{CtrlF8}{Down}{Down}{CtrlF8}{Down}{CtrlF8}");
  EXPECT_EQ(text.markedCells, std::vector<uint8_t>{3}) << "cell 3's line marked, cell 5's not";
  EXPECT_EQ(breakpoints.cells.count(), 1u);
  EXPECT_TRUE(breakpoints.cells.test(6)) << "a cell of no line's start is marked itself";
  for (int cell : {3, 6}) EXPECT_EQ(rowAttrs(screen(), 2 + cell, 2, 6), "5Fx2 87x1 8Fx3") << cell;
  EXPECT_EQ(rowAttrs(screen(), 2 + 5, 2, 6), "8Ex2 87x1 8Fx3");
}

}  // namespace
}  // namespace tivelka

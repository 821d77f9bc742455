#include "screens/translate/translation_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/cp866.h"
#include "platform/headless_backend.h"
#include "support/fake_editor.h"
#include "support/screen_fixture.h"
#include "support/screen_text.h"
#include "translate/assembler.h"
#include "translate/disassembler.h"
#include "translate/line_cells.h"

namespace tivelka {
namespace {

using test::rowAttrs;
using test::rowText;
using test::FakeEditor;

struct TranslationCommandsTest : ::testing::Test, test::ScreenFixture {
  FakeEditor editor;
  MachineState machine;
  MemoryEditor codeEditor;
  Breakpoints breakpoints;

  void SetUp() override {
    // The starting state differs from what a translation leaves: the flag is set, and 0x777 and 9
    // fill memory and offsets, so a cell that was not rewritten shows up in the comparisons.
    codeEditor.codeUnsaved = true;
    for (int cell = 0; cell < kScreenCells; ++cell) console.state().screen[cell] = makeCell('x', 0x1E);
    console.gotoXY(3, 3);
    machine.memory.fill(0x777);
    machine.sourceOffset.fill(9);
  }
  void setSource(std::string_view utf8) {
    editor.text.clear();
    // A fatal assertion returns only from this helper, not from the calling test. If the
    // conversion fails, the test goes on with a text that lacks the closing 0x1A.
    ASSERT_TRUE(utf8ToCp866(utf8, editor.text));
    editor.text += '\x1A';
  }
};

// The box's frame, title, working line and shadow, the same in every state.
void expectInfoBoxFrame(const ScreenCells& cells) {
  // The box takes columns 14-51 and rows 4-13, with its shadow two columns to the right and one
  // row below. The first row therefore has no shadow beside it, and row 14 starts with two plain
  // columns.
  EXPECT_EQ(rowText(cells, 4, 14, 40), "╔════════════ Информация ════════════╗xx");
  EXPECT_EQ(rowAttrs(cells, 4, 14, 40), "7Fx38 1Ex2");
  for (int row = 5; row <= 12; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(rowText(cells, row, 14, 1), "║");
    EXPECT_EQ(rowText(cells, row, 51, 3), "║xx");
    EXPECT_EQ(rowAttrs(cells, row, 51, 3), "7Fx1 07x2");
  }
  EXPECT_EQ(rowText(cells, 6, 14, 38), "║          Идет компиляция           ║");
  EXPECT_EQ(rowAttrs(cells, 6, 14, 38), "7Fx1 70x36 7Fx1");
  EXPECT_EQ(rowText(cells, 13, 14, 1), "╚");
  EXPECT_EQ(rowText(cells, 13, 51, 3), "╝xx");
  EXPECT_EQ(rowAttrs(cells, 13, 14, 40), "7Fx38 07x2");
  EXPECT_EQ(rowText(cells, 14, 14, 40), std::string(40, 'x'));
  EXPECT_EQ(rowAttrs(cells, 14, 14, 40), "1Ex2 07x38");
  EXPECT_EQ(rowAttrs(cells, 15, 14, 40), "1Ex40");
}

TEST_F(TranslationCommandsTest, SuccessShowsTheFullGaugeAndWaitsForAKey) {
  setSource("ENT\r\nSTART: LDA (A)\r\nADD (B)\r\nSTA (C)\r\nIPRT\r\nHLT\r\n"
            "A: DW 5\r\nB: DW D-3\r\nC: DS 1");
  editor.changed = 0xFFFF;
  backend.pushKey(keys::kEnter);
  // Taken before the call, since the box has to give back both the screen contents and the window
  // state.
  const ScreenCells before = console.state().screen;
  const WindowState stateBefore = console.window();

  EXPECT_TRUE(compileSource(windows, editor, machine, codeEditor, breakpoints));

  const ScreenCells& shown = backend.screen();  // as it was while the key was awaited
  expectInfoBoxFrame(shown);
  EXPECT_EQ(rowText(shown, 8, 14, 38), "║" + std::string(36, ' ') + "║");
  // The gauge is the 30 columns from 18 to 47, and here all of them have the filled attribute 00.
  EXPECT_EQ(rowAttrs(shown, 8, 14, 38), "7Fx1 70x3 00x30 70x3 7Fx1");
  EXPECT_EQ(rowText(shown, 10, 14, 38), "║    Компиляция завершена успешно.   ║");
  EXPECT_EQ(rowAttrs(shown, 10, 14, 38), "7Fx1 70x4 7Ex30 70x2 7Fx1");
  EXPECT_EQ(rowText(shown, 13, 14, 38), "╚═══════ Нажмите любую клавишу ══════╝");
  EXPECT_FALSE(backend.cursor().visible);

  EXPECT_EQ(backend.keysLeft(), 0u);
  EXPECT_EQ(console.state().screen, before);
  EXPECT_EQ(console.window(), stateBefore);
  EXPECT_TRUE(stack.empty());

  // The same text is assembled again directly, so the command is held to exactly the assembler's
  // memory and offsets.
  AssemblyResult expected = assembleSource(editor.text);
  EXPECT_EQ(machine.memory, expected.memory);
  // This is ADD (B) in cell 2. The code starts at cell 1, five commands fill cells 1-5, A is 6 and
  // B is 7, which gives the low byte 07.
  EXPECT_EQ(machine.memory[2], 0xA07);
  EXPECT_EQ(machine.sourceOffset, expected.sourceOffset);
  EXPECT_FALSE(codeEditor.codeUnsaved);
  // Only the high byte is cleared; a failed translation leaves the whole 0xFFFF, so the text still
  // counts as untranslated.
  EXPECT_EQ(editor.changed, 0x00FF);  // unsaved still, but translated
  EXPECT_TRUE(editor.message.empty());
  EXPECT_TRUE(editor.cursorMoves.empty());
}

TEST_F(TranslationCommandsTest, ErrorPointsTheEditorAtItAndClosesAtOnce) {
  setSource("HLT\r\nHLT\r\nJMP X");
  editor.changed = 0xFFFF;
  backend.pushKey(keys::kEnter);
  const ScreenCells before = console.state().screen;
  ScreenCells whileOpen{};
  // No key is awaited on an error, so there is no frame to look at afterwards. The cursor move
  // happens while the box is still open, and the callback copies the screen at that moment.
  editor.onGoToOffset = [&] { whileOpen = console.state().screen; };

  EXPECT_FALSE(compileSource(windows, editor, machine, codeEditor, breakpoints));

  // Three lines: a full scale of six line ends, four passed when pass 2 reaches JMP.
  expectInfoBoxFrame(whileOpen);
  // Four of six line ends fill 30 * 4 / 6 = 20 columns, leaving 10 of the light pattern.
  EXPECT_EQ(rowText(whileOpen, 8, 18, 30), std::string(20, ' ') + "░░░░░░░░░░");
  EXPECT_EQ(rowAttrs(whileOpen, 8, 18, 30), "00x20 70x10");
  EXPECT_EQ(rowText(whileOpen, 10, 15, 36), std::string(36, ' '));

  // Each "HLT\r\n" is 5 bytes and "JMP " is 4, so X is at offset 5 + 5 + 4 = 14.
  EXPECT_EQ(editor.cursorMoves, std::vector<std::size_t>{14});  // the X
  EXPECT_EQ(editor.message, " Метка не определена!"_cp866);
  EXPECT_EQ(editor.changed, 0xFFFF);
  // The queued Enter is still there, which shows that the box did not wait for a key.
  EXPECT_EQ(backend.keysLeft(), 1u);
  EXPECT_EQ(console.state().screen, before);
  EXPECT_TRUE(stack.empty());
  EXPECT_FALSE(codeEditor.codeUnsaved);
  // The image as far as it got: pass 2's HLTs, pass 1's JMP placeholder, zeros elsewhere.
  MemoryCells expected{};
  expected[1] = expected[2] = 0xF00;
  expected[3] = 0x400;
  EXPECT_EQ(machine.memory, expected);
  // The second HLT begins at byte 5 and is recorded as 6, one more than its zero-based position.
  // Cell 3 has 0 instead of the fixture's 9: the offsets were reset, but pass 2 failed before
  // recording this one.
  EXPECT_EQ(machine.sourceOffset[2], 6);
  EXPECT_EQ(machine.sourceOffset[3], 0);
}

TEST_F(TranslationCommandsTest, DecompileReplacesTheTextWhenTheUserAgrees) {
  machine.memory.fill(0);
  machine.memory[0] = 1;
  machine.memory[1] = 0xF00;
  editor.text = "old\x1A";
  editor.changed = 0x00FF;
  EXPECT_TRUE(decompileToEditor(editor, machine));
  // The order matters: the offer to save comes before the old text is cleared. The logged 65535 is
  // 0xFFFF, so the new text counts as both unsaved and untranslated.
  EXPECT_EQ(editor.log, (std::vector<std::string>{"offerSave", "clear", "setChanged 65535",
                                                   "setText", "goTo 0"}));
  EXPECT_EQ(editor.text, disassembleMemory(machine.memory));
  EXPECT_EQ(editor.changed, 0xFFFF);
}

TEST_F(TranslationCommandsTest, DecompileCancelledChangesNothing) {
  editor.text = "old\x1A";
  editor.changed = 0x00FF;
  editor.offerSaveAnswer = false;
  EXPECT_FALSE(decompileToEditor(editor, machine));
  // A refusal must end the command at the question, so no other call may be logged.
  EXPECT_EQ(editor.log, std::vector<std::string>{"offerSave"});
  EXPECT_EQ(editor.text, "old\x1A");
  EXPECT_EQ(editor.changed, 0x00FF);
}

// Cells 1-7 come from lines 1, 3, 4, 5, 6, 6, 7; ENT and the empty line 2 give none.
TEST_F(TranslationCommandsTest, TheTextTakesTheFirstCellOfEachLineAndTheCodeEditorsMarksGo) {
  setSource("ENT\r\nSTART: LDA (A)\r\n\r\nIPRT\r\nHLT\r\nA: DW 5\r\nB: DW 1, 2\r\nC: DS 1");
  breakpoints.cells.set(0x80);  // set in the code editor: gone after the translation
  backend.pushKey(keys::kEnter);
  ASSERT_TRUE(compileSource(windows, editor, machine, codeEditor, breakpoints));
  EXPECT_TRUE(breakpoints.cells.none());
  // Indexed by line from zero. B's two words take cells 5 and 6 but the line keeps only 5, and C
  // follows at 7.
  const LineCells expected = {std::nullopt, 1, std::nullopt, 2, 3, 4, 5, 7};
  EXPECT_EQ(editor.takenLineCells, expected) << "B's first word";
  EXPECT_EQ(editor.log.back(), "takeLineCells") << "after the text counts as translated";
  EXPECT_EQ(editor.message, "") << "no mark went";

  // A mark on a line that produced no cell goes with the message, shown at the
  // editor's next activation, as a translation error's would be.
  editor.marksDroppedOnTake = true;
  // The first translation used up its Enter, so the second needs one of its own to close the
  // success box.
  backend.pushKey(keys::kEnter);
  ASSERT_TRUE(compileSource(windows, editor, machine, codeEditor, breakpoints));
  // A dropped mark leaves a message, yet the translation still returns true.
  EXPECT_EQ(editor.message, std::string(kLineWithoutCommand));

  EXPECT_EQ(cellOfLine(editor.takenLineCells, 4), std::optional<uint8_t>(3));
  EXPECT_EQ(cellOfLine(editor.takenLineCells, 2), std::nullopt);
  EXPECT_EQ(cellOfLine(editor.takenLineCells, 99), std::nullopt);
  EXPECT_EQ(cellOfLine(editor.takenLineCells, -1), std::nullopt);

  // A failed translation leaves the text's marks to the next one.
  const auto taken = std::count(editor.log.begin(), editor.log.end(), "takeLineCells");
  setSource("JMP X");
  // Set again because the successful translations above cleared it; otherwise the last check would
  // hold trivially.
  breakpoints.cells.set(0x80);
  EXPECT_FALSE(compileSource(windows, editor, machine, codeEditor, breakpoints));
  EXPECT_EQ(std::count(editor.log.begin(), editor.log.end(), "takeLineCells"), taken);
  EXPECT_TRUE(breakpoints.cells.none()) << "the memory was replaced all the same";
}

}  // namespace
}  // namespace tivelka

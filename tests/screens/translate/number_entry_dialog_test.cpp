/*
 * Drives enterCellNumber with scripted keys and checks the drawn dialog, the stored cell and the
 * unsaved flag. The fixture's enter() queues the keys and runs the dialog until it returns, so
 * what was on display in between is read back afterwards through frameAtKey(n), the screen as it
 * stood when key n, counted from zero, was awaited. Many expected frame numbers therefore follow
 * from counting the keys in a script. The last test reaches the same dialog through the plus key
 * of the memory editor.
 */
#include "screens/translate/number_entry_dialog.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/cp866.h"
#include "platform/headless_backend.h"
#include "support/fake_editor.h"
#include "support/screen_fixture.h"
#include "support/screen_text.h"
#include "screens/translate/memory_editor.h"

namespace tivelka {
namespace {

using test::rowAttrs;
using test::rowText;

constexpr uint8_t kCell = 0x42;
// None of the entries in the table of stored values produces this number, so an untouched cell
// cannot be mistaken for a written one.
constexpr uint16_t kOldValue = 0x5A5;

struct NumberEntryDialogTest : ::testing::Test, test::ScreenFixture {
  MemoryCells memory{};
  bool codeUnsaved = false;

  void SetUp() override {
    // The background is recognisable by letter and by attribute: a shadow changes 1E to 07 but
    // leaves the x, so the tests can tell it from both the box and the bare screen.
    console.state().screen.fill(makeCell('x', 0x1E));
    memory[kCell] = kOldValue;
  }
  bool enter(std::string_view script) {
    backend.typeScript(script);
    return enterCellNumber(windows, memory, kCell, codeUnsaved);
  }
  // The text of the field in edit row `row` (screen), without trailing blanks.
  static std::string fieldText(const ScreenCells& shown, int row) {
    // In a blank field find_last_not_of returns npos, and npos + 1 wraps to 0, so the erase
    // empties the string.
    std::string text = rowText(shown, row, 24, 20);
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  static std::string messageText(const ScreenCells& shown) {
    std::string text = rowText(shown, 9, 11, 45);
    return text.erase(text.find_last_not_of(' ') + 1);
  }
};

TEST_F(NumberEntryDialogTest, TheDialogWithItsThreeFields) {
  const ScreenCells before = screen();
  enter("{Esc}");
  const ScreenCells& shown = frameAtKey(0).screen;
  EXPECT_EQ(rowText(shown, 3, 19, 32), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
  EXPECT_EQ(rowText(shown, 4, 19, 32), "x╔═══════ Ввод числа ═══════╗xxx");
  EXPECT_EQ(rowAttrs(shown, 4, 19, 32), "1Ex1 7Fx28 1Ex3");
  EXPECT_EQ(rowText(shown, 6, 20, 28), "║  Десятичное              ║");
  EXPECT_EQ(rowText(shown, 9, 20, 28), "║  Вещественное            ║");
  EXPECT_EQ(rowText(shown, 12, 20, 28), "║  Двоичное                ║");
  EXPECT_EQ(rowText(shown, 15, 19, 32), "x╚══════════════════════════╝xxx");
  EXPECT_EQ(rowAttrs(shown, 15, 19, 32), "1Ex1 7Fx28 07x2 1Ex1");
  // The box covers columns 20-47 and its shadow lies two columns right and one row down: three
  // untouched columns 19-21, then 28 shadowed ones, 22-49.
  EXPECT_EQ(rowAttrs(shown, 16, 19, 32), "1Ex3 07x28 1Ex1");
  for (int row : {7, 10, 13}) EXPECT_EQ(fieldText(shown, row), "") << row;
  EXPECT_EQ(frameAtKey(0).cursor.row, 7);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(memory[kCell], kOldValue);
  EXPECT_FALSE(codeUnsaved);
  EXPECT_TRUE(stack.empty());
}

TEST_F(NumberEntryDialogTest, EnterParsesTheFieldItIsPressedIn) {
  struct Case {
    const char* keys;
    std::optional<uint16_t> stored;  // nothing: the cell is unchanged
  };
  // A negative number is stored as sign and magnitude: -127 is 0x800 | 0x7F = 0x87F. Only the
  // field with the cursor counts at Enter, so 77, 1 and binary 11 in the three fields store 3.
  // Enter in an empty decimal or binary field closes the dialog without storing or reporting
  // anything.
  const Case cases[] = {
      {"-127{Enter}", 0x87F},
      {"{Tab}25e-2{Enter}", 0x19A},
      {"{Tab}{Tab}101{Enter}", 0x005},
      {"77{Tab}{Tab}{Tab}{Enter}", 0x04D},  // back round to the decimal field
      {"77{Tab}1{Tab}11{Enter}", 0x003},    // the binary field decides
      {"{Enter}", std::nullopt},
      {"{Tab}{Tab}{Enter}", std::nullopt},
      {"123{Esc}", std::nullopt},
      {"{Tab}1e1{Esc}", std::nullopt},
  };
  for (const Case& c : cases) {
    // The cases share one fixture, so a value or flag left by the previous case would spoil those
    // that expect no change.
    memory[kCell] = kOldValue;
    codeUnsaved = false;
    EXPECT_EQ(enter(c.keys), c.stored.has_value()) << c.keys;
    EXPECT_EQ(memory[kCell], c.stored.value_or(kOldValue)) << c.keys;
    EXPECT_EQ(codeUnsaved, c.stored.has_value()) << c.keys;
    EXPECT_EQ(backend.keysLeft(), 0u) << c.keys;
    EXPECT_TRUE(stack.empty());
  }
}

TEST_F(NumberEntryDialogTest, ABadEntryIsReportedAndKeptAsTyped) {
  struct Case {
    const char* keys;  // up to the Enter that brings the message
    NumberEntryMessage message;
    int fieldRow;
    const char* kept;
  };
  // With 0x800 taken by the sign, the largest magnitude is 0x7FF = 2047, which is why -2048 is
  // refused. An empty real field is an error, unlike the other two.
  const Case cases[] = {
      {"12a{Enter}", numNotDecimal, 7, "12a"},
      {"1111111111111{Enter}", numTooLarge, 7, "1111111111111"},
      {"-2048{Enter}", numTooLarge, 7, "-2048"},
      {"{Tab}{Enter}", numNotReal, 10, ""},
      {"{Tab}12{Enter}", numNotReal, 10, "12"},
      {"{Tab}1111111111111{Enter}", numExponentMissing, 10, "1111111111111"},
      {"{Tab}128e0{Enter}", numMantissaTooLarge, 10, "128e0"},
      {"{Tab}1e8{Enter}", numExponentTooLarge, 10, "1e8"},
      {"{Tab}{Tab}1000000000000{Enter}", numTooLarge, 13, "1000000000000"},
      {"{Tab}{Tab}102{Enter}", numNotBinary, 13, "102"},
  };
  for (const Case& c : cases) {
    const std::size_t before = keyWaits();
    backend.typeScript(c.keys);
    // Each queued key answers one wait, so the message appears at the wait after the last of them.
    // For "12a{Enter}" with no earlier waits, keys 0-3 are typed and the box is in frame 4. The
    // count must be taken before enter() adds F1 and Esc; frame messageWait + 1 then shows the
    // dialog again, waiting for Esc.
    const std::size_t messageWait = before + backend.keysLeft();
    EXPECT_FALSE(enter("{F1}{Esc}")) << c.keys;  // any key closes the box
    const ScreenCells& box = frameAtKey(messageWait).screen;
    EXPECT_EQ(messageText(box), cp866ToUtf8(numberEntryMessageText(c.message))) << c.keys;
    EXPECT_EQ(rowText(box, 7, 7, 54), "x╔" + [] {
      std::string line;
      for (int i = 0; i < 48; ++i) line += "═";
      return line;
    }() + "╗xxx") << c.keys;
    EXPECT_EQ(rowAttrs(box, 9, 8, 52), "40x1 4Fx48 40x1 07x2");
    EXPECT_EQ(rowAttrs(box, 12, 8, 52), "1Ex2 07x50");
    const ScreenCells& after = frameAtKey(messageWait + 1).screen;
    EXPECT_EQ(fieldText(after, c.fieldRow), c.kept) << c.keys;
    EXPECT_EQ(rowText(after, 9, 20, 28), "║  Вещественное            ║") << "the box put back";
    EXPECT_EQ(memory[kCell], kOldValue);
    EXPECT_FALSE(codeUnsaved);
  }
}

TEST_F(NumberEntryDialogTest, TheMessageWaitsForAKeyOfTheStandardService) {
  // Ctrl-Ins is not reported there: the box stays until F1.
  EXPECT_FALSE(enter("12a{Enter}{CtrlIns}{F1}{Esc}"));
  const std::string message = cp866ToUtf8(numberEntryMessageText(numNotDecimal));
  // Keys 0-3 bring the message, and frame 4 is the wait that receives Ctrl-Ins. The box is still
  // there in frame 5, where F1 arrives, and gone in frame 6, where Esc closes the dialog.
  EXPECT_EQ(messageText(frameAtKey(5).screen), message);
  EXPECT_NE(messageText(frameAtKey(6).screen), message);
  EXPECT_EQ(backend.keysLeft(), 0u);
}

TEST_F(NumberEntryDialogTest, AfterAnErrorTheFieldCanBeCorrected) {
  // The first Esc closes only the message, not the dialog. End then puts the cursor behind the x,
  // Backspace deletes it, and the second Enter stores the remaining 12.
  EXPECT_TRUE(enter("12x{Enter}{Esc}{End}{Backspace}{Enter}"));
  EXPECT_EQ(memory[kCell], 12);
}

TEST_F(NumberEntryDialogTest, KeyStormsEndWithTheScreenAsItWas) {
  const ScreenCells before = screen();
  const Key storm[] = {keys::kTab, keys::kEnter, keys::kBackspace, keys::kLeft, keys::kRight,
                       keys::kHome, keys::kEnd, keys::kDel, keys::kF1, keys::kCtrlIns,
                       Key{'1', 0}, Key{'0', 0}, Key{'-', 0}, Key{'e', 0}, Key{'9', 0},
                       Key{0xA0, 0}, keys::kUp};
  // The fixed seed gives the same key sequence on every run, so a failing round can be repeated.
  std::mt19937 random(3);
  for (int round = 0; round < 30; ++round) {
    for (int i = 0; i < 60; ++i) backend.pushKey(storm[random() % std::size(storm)]);
    // Two are needed because the storm may end with a message open: the first Esc then closes the
    // message and the second the dialog.
    backend.typeScript("{Esc}{Esc}");
    // An Enter in the storm may close the dialog early, so it is opened again until the queue is
    // empty; leftover keys would otherwise run into the next round.
    memory[kCell] = kOldValue;
    while (backend.keysLeft() > 0) enterCellNumber(windows, memory, kCell, codeUnsaved);
    EXPECT_EQ(screen(), before);
    EXPECT_TRUE(stack.empty());
    EXPECT_LE(memory[kCell], 0xFFF);
  }
}

TEST_F(NumberEntryDialogTest, PlusInTheMemoryEditorShowsTheNewValueAtOnce) {
  MachineState machine;
  MemoryEditor editor;
  test::FakeEditor text;
  Breakpoints breakpoints;
  CodeEditor context{windows, machine, editor, text, breakpoints};
  editor.cursorCell = 0x13;
  memoryEditorRequest(context, memDraw);
  // Keys 0 and 1 open and cancel the dialog, so frame 2 is the editor again. Keys 2-5 open it and
  // enter -5, and frame 6 is the editor waiting for F7, with 0x800 | 5 = 0x805 in the cell.
  backend.typeScript("+{Esc}+-5{Enter}{F7}");
  memoryEditorRequest(context, memEdit);
  EXPECT_EQ(rowText(frameAtKey(2).screen, 5, 10, 6), "13 000") << "Esc changes nothing";
  EXPECT_EQ(rowText(frameAtKey(6).screen, 5, 10, 6), "13 805");
  // The row text starts at column 10 with "13 ", so column 13 is the first digit of the value.
  EXPECT_EQ(frameAtKey(6).cursor.column, 13);
  EXPECT_EQ(frameAtKey(6).cursor.row, 5);
  EXPECT_EQ(machine.memory[0x13], 0x805);
  EXPECT_TRUE(editor.codeUnsaved);
}

}  // namespace
}  // namespace tivelka

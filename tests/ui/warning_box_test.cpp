/*
 * Asks the program's warning questions with scripted keys and checks the drawing, the answer and
 * the button each box remembers. askWarning reads keys until Enter takes the lit button or Esc
 * cancels, then puts the screen back, so the pictures come from frames recorded at the key waits.
 * The current button is kept in the box itself, and a second question with the same box can
 * therefore start elsewhere than the first. Helpers build the expected text rows and the colours
 * of the button row, the only row that changes while the user moves.
 */
#include "ui/warning_box.h"

#include <gtest/gtest.h>

#include <string>

#include "base/cp866.h"
#include "ui/dialog_screen.h"

namespace tivelka {
namespace {

using test::repeated;
using test::rowAttrs;
using test::rowText;

// UTF-8 `text` after `blanks` blanks, padded with blanks to `width` characters.
std::string padded(int blanks, std::string_view text, int width) {
  // Counts characters and not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are
  // skipped. The count and the blanks together must not exceed `width`, or the last length turns
  // negative. For the 11 characters of Записываем? after 14 blanks in 40 cells, 15 blanks follow.
  int characters = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  return std::string(blanks, ' ') + std::string(text) + std::string(width - blanks - characters, ' ');
}


struct WarningBoxTest : test::DialogScreen {
  void SetUp() override { paintBlankBackground(0x1E); }
  WarningBoxes boxes;
};

// The button row (screen row 14, columns 16-63) with the current button lit.
std::string buttonRowAttrs(WarningButton current) {
  // Faces are 6, 7 and 10 cells wide, each label with two blanks on either side; 1E is the lit one
  // and 20 the others. With the frame, the gaps and the two shadow cells the runs add up to 48.
  auto face = [&](WarningButton button) { return button == current ? "1E" : "20"; };
  return std::string("7Fx1 70x6 ") + face(WarningButton::yes) + "x6 70x4 " +
         face(WarningButton::no) + "x7 70x4 " + face(WarningButton::cancel) +
         "x10 70x7 7Fx1 07x2";
}

TEST_F(WarningBoxTest, TheLeaveQuestionAsAWholeScreen) {
  backend.typeScript("{Esc}");
  EXPECT_EQ(askWarning(windows, boxes.leaveProgram), WarningAnswer::kCancelAnswer);
  const ShownFrame& frame = frameAtKey(0);
  // Screen rows 7 to 17 in order, 46 columns of frame and two of shadow. The half blocks draw a
  // shadow for each button: one cell behind the face, and a row below it shifted one column to the
  // right.
  const std::string rows[] = {
      "╔" + repeated("═", 14) + " Предупреждение " + repeated("═", 14) + "╗  ",
      "║" + std::string(44, ' ') + "║  ",
      "║  " + padded(6, "Вы хотите закончить работу", 40) + "  ║  ",
      "║  " + padded(10, "в Ракс \"Тивельке\" ?", 40) + "  ║  ",
      "║" + std::string(44, ' ') + "║  ",
      "║" + std::string(44, ' ') + "║  ",
      "║" + std::string(44, ' ') + "║  ",
      "║      " + std::string("  ДА  ▄     НЕТ  ▄     ОТМЕНА  ▄") + std::string(6, ' ') + "║  ",
      "║       " + repeated("▀", 6) + "    " + repeated("▀", 7) + "    " + repeated("▀", 10) +
          std::string(6, ' ') + "║  ",
      "╚" + repeated("═", 44) + "╝  ",
      std::string(48, ' '),
  };
  for (int row = 7; row <= 17; ++row) EXPECT_EQ(rowText(frame.screen, row, 16, 48), rows[row - 7]) << row;
  // The title with its blanks takes 16 cells between two frame parts of 15. The shadow begins one
  // row lower, so the last two cells still have the background colour.
  EXPECT_EQ(rowAttrs(frame.screen, 7, 16, 48), "7Fx15 70x16 7Fx15 1Ex2");
  for (int row : {8, 9, 10, 11, 12, 13, 15})
    EXPECT_EQ(rowAttrs(frame.screen, row, 16, 48), "7Fx1 70x44 7Fx1 07x2") << row;
  EXPECT_EQ(rowAttrs(frame.screen, 14, 16, 48), buttonRowAttrs(WarningButton::no));
  EXPECT_EQ(rowAttrs(frame.screen, 16, 16, 48), "7Fx46 07x2");
  EXPECT_EQ(rowAttrs(frame.screen, 17, 16, 48), "1Ex2 07x46");
  expectBackgroundOutside(frame.screen, makeRect(16, 7, 63, 17));
  EXPECT_FALSE(frame.cursor.visible);
  expectRestoredAfterAllKeys(1);
}

TEST_F(WarningBoxTest, MovingLightsEachButtonInTurn) {
  backend.typeScript("{Right}{Tab}{Left}{Left}{Esc}");
  EXPECT_EQ(askWarning(windows, boxes.leaveProgram), WarningAnswer::kCancelAnswer);
  // One entry for each wait, the first before any key. The order is ДА, НЕТ, ОТМЕНА in a ring: Tab
  // moves right from ОТМЕНА to ДА, and Left goes from ДА back to ОТМЕНА.
  const WarningButton lit[] = {WarningButton::no, WarningButton::cancel, WarningButton::yes,
                               WarningButton::cancel, WarningButton::no};
  for (std::size_t key = 0; key < std::size(lit); ++key) {
    const ShownFrame& frame = frameAtKey(key);
    EXPECT_EQ(rowAttrs(frame.screen, 14, 16, 48), buttonRowAttrs(lit[key])) << key;
    // Moving may redraw the button row alone; every other row must look as it did at the first
    // wait.
    for (int row = 0; row < kScreenRows; ++row) {
      if (row == 14) continue;
      EXPECT_EQ(rowText(frame.screen, row), rowText(frameAtKey(0).screen, row)) << key;
      EXPECT_EQ(rowAttrs(frame.screen, row), rowAttrs(frameAtKey(0).screen, row)) << key;
    }
  }
  EXPECT_EQ(boxes.leaveProgram.currentButton, WarningButton::no);
  expectRestoredAfterAllKeys(5);
}

// Each question's texts and first button, and where it starts after the user once
// moved one button to the right and answered there: the two questions on which an
// Enter out of habit would throw work away start on ДА again.
TEST_F(WarningBoxTest, TheQuestionsAndTheButtonsTheyStartOn) {
  struct Case {
    // A member pointer, so the table can name a question while the test reads it from the
    // fixture's own boxes.
    WarningBox WarningBoxes::*box;
    const char* line1;
    int blanks1;
    const char* line2;
    int blanks2;
    WarningButton start;
    WarningButton startAfterAnAnswer;
  } const cases[] = {
      {&WarningBoxes::sourceUnsaved, "Текст не записан!!!", 10, "Записываем?", 14,
       WarningButton::yes, WarningButton::yes},
      {&WarningBoxes::codeUnsaved, "Код не записан!!!", 12, "Записываем?", 14, WarningButton::yes,
       WarningButton::yes},
      {&WarningBoxes::leaveProgram, "Вы хотите закончить работу", 6, "в Ракс \"Тивельке\" ?", 10,
       WarningButton::no, WarningButton::cancel},
      {&WarningBoxes::notTranslated, "Программа не откомпилирована", 6, "компилируем?", 14,
       WarningButton::yes, WarningButton::no},
      {&WarningBoxes::fileChanged, "Файл изменён другой", 10, "программой. Записываем?", 8,
       WarningButton::no, WarningButton::cancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line1);
    // The first question takes Right and Enter, the second takes Esc. Its only wait is thus the
    // third one, wait + 2, and shows the button it started on.
    backend.typeScript("{Right}{Enter}{Esc}");
    const std::size_t wait = keyWaits();
    const WarningAnswer first = askWarning(windows, boxes.*c.box);
    // One step right of ДА is НЕТ, and one step right of НЕТ is ОТМЕНА.
    EXPECT_EQ(first, c.start == WarningButton::yes ? WarningAnswer::kNo : WarningAnswer::kCancelAnswer);
    askWarning(windows, boxes.*c.box);
    const ScreenCells& shown = frameAtKey(wait).screen;
    EXPECT_EQ(rowText(shown, 9, 19, 40), padded(c.blanks1, c.line1, 40));
    EXPECT_EQ(rowText(shown, 10, 19, 40), padded(c.blanks2, c.line2, 40));
    EXPECT_EQ(rowText(shown, 11, 19, 40), std::string(40, ' '));
    EXPECT_EQ(rowAttrs(shown, 14, 16, 48), buttonRowAttrs(c.start));
    EXPECT_EQ(rowAttrs(frameAtKey(wait + 2).screen, 14, 16, 48),
              buttonRowAttrs(c.startAfterAnAnswer));
  }
}

TEST_F(WarningBoxTest, AnswersAndTheButtonRemembered) {
  struct Case {
    WarningButton start;
    std::string_view pasted;
    std::string_view script;
    WarningAnswer answer;
    // Esc cancels without touching the remembered button: started on ДА, the box still has ДА
    // afterwards although the answer was a cancel.
    WarningButton remembered;
  } const cases[] = {
      {WarningButton::yes, "", "{Enter}", WarningAnswer::kYes, WarningButton::yes},
      {WarningButton::no, "", "{Enter}", WarningAnswer::kNo, WarningButton::no},
      {WarningButton::cancel, "", "{Enter}", WarningAnswer::kCancelAnswer, WarningButton::cancel},
      {WarningButton::yes, "", "{Esc}", WarningAnswer::kCancelAnswer, WarningButton::yes},
      {WarningButton::cancel, "", "{Tab}{Enter}", WarningAnswer::kYes, WarningButton::yes},
      {WarningButton::yes, "", "{Left}{Enter}", WarningAnswer::kCancelAnswer, WarningButton::cancel},
      {WarningButton::yes, "", "{Right}{Right}{Right}{Right}{Enter}", WarningAnswer::kNo,
       WarningButton::no},
      // other keys, letters and pasted keys are ignored
      {WarningButton::yes, "", "x{F1}{Up}{Down}{Del}{Enter}", WarningAnswer::kYes, WarningButton::yes},
      {WarningButton::no, "\r\t\r", "{Esc}", WarningAnswer::kCancelAnswer, WarningButton::no},
      // a button outside the three reads as ДА
      {WarningButton{7}, "", "{Enter}", WarningAnswer::kYes, WarningButton::yes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.script));
    // A copy, so the button remembered in one case does not reach the next.
    WarningBox box = boxes.notTranslated;
    box.currentButton = c.start;
    typePasted(c.pasted);
    backend.typeScript(c.script);
    EXPECT_EQ(askWarning(windows, box), c.answer);
    EXPECT_EQ(box.currentButton, c.remembered);
    EXPECT_EQ(backend.keysLeft(), 0u);
    EXPECT_EQ(screen(), background);
    EXPECT_EQ(console.window(), stateBefore);
  }
}

TEST_F(WarningBoxTest, AfterYesTheLeaveQuestionStartsOnYes) {
  // Left moves from НЕТ to ДА and the first Enter answers; the second Enter goes to the second
  // question, which needs no move to give ДА again.
  backend.typeScript("{Left}{Enter}{Enter}");
  EXPECT_EQ(askWarning(windows, boxes.leaveProgram), WarningAnswer::kYes);
  EXPECT_EQ(askWarning(windows, boxes.leaveProgram), WarningAnswer::kYes);
  // The first question used waits 0 and 1, so wait 2 is the start of the second.
  EXPECT_EQ(rowAttrs(frameAtKey(2).screen, 14, 16, 48), buttonRowAttrs(WarningButton::yes));
  EXPECT_EQ(boxes.sourceUnsaved.currentButton, WarningButton::yes);  // each box its own
  expectRestoredAfterAllKeys(3);
}

TEST_F(WarningBoxTest, RestoresAPatternedScreen) {
  // Replaces the blank background from SetUp: on blanks alone, characters put back in the wrong
  // place would not show.
  paintPatternedBackground();
  backend.typeScript("{Tab}{Enter}");
  EXPECT_EQ(askWarning(windows, boxes.notTranslated), WarningAnswer::kNo);
  expectRestoredAfterAllKeys(2);
}

}  // namespace
}  // namespace tivelka

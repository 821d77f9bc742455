/*
 * Shows a modal question with three buttons and answers with the one Enter was pressed on.
 * askWarning settles the starting button, draws the box inside one screen update and hands over to
 * runButtonRow, where each button is a control of a focus cycle. The shared state is
 * box.currentButton: it follows the focus, picks the highlighted face and becomes the answer, and
 * it stays in the box for the next showing. WarningBoxes fills in the ready-made questions through
 * question().
 */
#include "ui/warning_box.h"

#include "base/cp866.h"
#include "base/named_keys.h"
#include "ui/focus_cycle.h"

namespace tivelka {

namespace {

constexpr int kBoxWidth = 48;
constexpr int kBoxHeight = 11;
// Columns and rows count from 0 inside the frame. The interior is 44 columns wide, so the
// 16-character title at column 14 leaves 14 on either side, and a 40-character line at column 2
// leaves 2.
constexpr int kTitleColumn = 14;
constexpr int kLineColumn = 2;
constexpr int kFirstLineRow = 1;
// The button row and its shadows, relative to the interior.
constexpr int kButtonRowColumn = 3;
constexpr int kButtonRow = 6;
constexpr int kButtonShadowColumn = 4;
constexpr int kButtonShadowRow = 7;

constexpr uint8_t kShadowRight = 0xDC;  // ▄

struct ButtonFace {
  WarningButton button;
  std::string_view text;
};
// Listed from left to right in the order of the focus cycle, so that Right moves the highlight to
// the right.
constexpr ButtonFace kButtonFaces[] = {
    {WarningButton::yes, "  ДА  "_cp866},
    {WarningButton::no, "  НЕТ  "_cp866},
    {WarningButton::cancel, "  ОТМЕНА  "_cp866},
};
constexpr std::string_view kButtonGap = "   ";
// Each run is as long as its button's text and lies one cell further right: the first face fills
// columns 6-11 and its shadow 7-12. A change to a button text or to kButtonGap needs a matching
// change here.
constexpr std::string_view kButtonShadows = "   ▀▀▀▀▀▀    ▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀▀▀▀"_cp866;

void drawButtonRow(Console& console, const WarningBox& box) {
  console.winGotoXY(kButtonRowColumn, kButtonRow);
  for (const ButtonFace& face : kButtonFaces) {
    console.setTextAttr(box.colors[warningBody]);
    console.putText(kButtonGap);
    // Only the current button gets the highlighted colours, so a move of the focus needs the whole
    // row drawn again.
    console.setTextAttr(box.colors[face.button == box.currentButton ? warningCurrentButton : warningButton]);
    console.putText(face.text);
    console.setTextAttr(box.colors[warningBody]);
    console.putChar(kShadowRight);
  }
}

WarningAnswer answerOf(WarningButton button) {
  switch (button) {
    case WarningButton::yes: return WarningAnswer::kYes;
    case WarningButton::no: return WarningAnswer::kNo;
    case WarningButton::cancel: break;
  }
  return WarningAnswer::kCancelAnswer;
}

// One button of the row with the focus: the row is drawn again when the focus came to
// it from another button. Right and Tab pass the focus on, Left back.
DialogResult runWarningButton(Console& console, WarningBox& box, WarningButton button) {
  // The choice is stored as soon as the focus arrives, so the box remembers the button even when
  // Esc ends the question.
  if (box.currentButton != button) {
    box.currentButton = button;
    drawButtonRow(console, box);
  }
  for (;;) {
    const Key key = console.readKeyPress();
    // Skipped before any test, so an Enter inside pasted text cannot answer the question.
    if (key.pasted) continue;
    if (key.is(keys::kEnter)) return DialogResult::kAccept;
    if (key.is(keys::kEsc)) return DialogResult::kCancel;
    if (key.is(keys::kRight) || key.is(keys::kTab)) return DialogResult::kNextControl;
    if (key.is(keys::kLeft)) return DialogResult::kPreviousControl;
  }
}

// The buttons in the focus cycle; answers the button Enter was pressed on.
WarningAnswer runButtonRow(Windows& windows, WarningBox& box) {
  Console& console = windows.console();
  auto buttonControl = [&](WarningButton button) {
    // `button` is captured by value because the parameter is gone by the time the control runs.
    return OwnControl{[&console, &box, button] { return runWarningButton(console, box, button); }};
  };
  OwnControl yes = buttonControl(WarningButton::yes);
  OwnControl no = buttonControl(WarningButton::no);
  OwnControl cancel = buttonControl(WarningButton::cancel);
  const DialogControl controls[] = {{&yes}, {&no}, {&cancel}};
  // Button values start at 1 and array indexes at 0, so cancel (3) starts at index 2; `controls`
  // must keep the order of the enum.
  const auto first = static_cast<std::size_t>(static_cast<int>(box.currentButton) - 1);
  if (runFocusCycle(windows, controls, first) == DialogResult::kCancel)
    return WarningAnswer::kCancelAnswer;
  return answerOf(box.currentButton);
}

}  // namespace

WarningAnswer askWarning(Windows& windows, WarningBox& box) {
  // Any value other than the three buttons becomes yes; a 0, for instance, would turn into a huge
  // index in runButtonRow.
  if (box.currentButton != WarningButton::no && box.currentButton != WarningButton::cancel)
    box.currentButton = WarningButton::yes;
  if (box.alwaysStartsOn) box.currentButton = *box.alwaysStartsOn;
  Console& console = windows.console();
  const ColorSet& colors = box.colors;
  // Columns 16-63, rows 7-17 with the shadow inside; the interior is 17-60, 8-15.
  ScopedScreenUpdate update(windows);
  const ScopedWindow window(windows, {.rect = centredRect(kBoxWidth, kBoxHeight),
                                      .frameAttr = colors[warningFrame],
                                      .titleAttr = colors[warningTitle],
                                      .bodyAttr = colors[warningBody],
                                      .title = " Предупреждение "_cp866,
                                      .titleColumn = kTitleColumn,
                                      .shadowAttr = colors[warningShadow]});
  if (!window.opened()) return WarningAnswer::kCancelAnswer;  // no room: nothing is asked
  for (std::size_t line = 0; line < box.lines.size(); ++line) {
    // The length is passed explicitly because a WarningLine has no terminating zero.
    console.putTextAt(kLineColumn, kFirstLineRow + static_cast<int>(line),
                      std::string_view(box.lines[line].data(), box.lines[line].size()));
  }
  drawButtonRow(console, box);
  console.setTextAttr(colors[warningBody]);
  console.putTextAt(kButtonShadowColumn, kButtonShadowRow, kButtonShadows);
  update.end();
  return runButtonRow(windows, box);
}

namespace {

enum class StartButton { remembered, alwaysTheSame };

// With `remembered`, `start` counts for the first showing only; with `alwaysTheSame` it is also
// stored in alwaysStartsOn and applies each time. The third line stays blank.
WarningBox question(WarningButton start, std::size_t blanks1, std::string_view line1,
                    std::size_t blanks2, std::string_view line2,
                    StartButton kept = StartButton::remembered) {
  return WarningBox{.currentButton = start,
                    .alwaysStartsOn = kept == StartButton::alwaysTheSame
                                          ? std::optional<WarningButton>(start)
                                          : std::nullopt,
                    .lines = {warningLine(blanks1, line1), warningLine(blanks2, line2),
                              warningLine(0, "")}};
}

}  // namespace

// The leading blanks centre each text by hand in its 40 characters: 6 blanks before a 28-character
// text leave 6 after it. Count them again when a text changes.
WarningBoxes::WarningBoxes()
    : sourceUnsaved(question(WarningButton::yes, 10, "Текст не записан!!!"_cp866, 14,
                             "Записываем?"_cp866, StartButton::alwaysTheSame)),
      codeUnsaved(question(WarningButton::yes, 12, "Код не записан!!!"_cp866, 14,
                           "Записываем?"_cp866, StartButton::alwaysTheSame)),
      leaveProgram(question(WarningButton::no, 6, "Вы хотите закончить работу"_cp866, 10,
                            "в Ракс \"Тивельке\" ?"_cp866)),
      notTranslated(question(WarningButton::yes, 6, "Программа не откомпилирована"_cp866, 14,
                             "компилируем?"_cp866)),
      fileChanged(question(WarningButton::no, 10, "Файл изменён другой"_cp866, 8,
                           "программой. Записываем?"_cp866)) {}

}  // namespace tivelka

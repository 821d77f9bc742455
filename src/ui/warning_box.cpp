#include "ui/warning_box.h"

#include "base/cp866.h"
#include "base/named_keys.h"

namespace tivelka {

namespace {

constexpr int kBoxWidth = 48;
constexpr int kBoxHeight = 11;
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
constexpr ButtonFace kButtonFaces[] = {
    {WarningButton::yes, "  ДА  "_cp866},
    {WarningButton::no, "  НЕТ  "_cp866},
    {WarningButton::cancel, "  ОТМЕНА  "_cp866},
};
constexpr std::string_view kButtonGap = "   ";
constexpr std::string_view kButtonShadows = "   ▀▀▀▀▀▀    ▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀▀▀▀"_cp866;

WarningButton nextButton(WarningButton button) {
  return button == WarningButton::cancel ? WarningButton::yes
                                         : static_cast<WarningButton>(static_cast<int>(button) + 1);
}
WarningButton previousButton(WarningButton button) {
  return button == WarningButton::yes ? WarningButton::cancel
                                      : static_cast<WarningButton>(static_cast<int>(button) - 1);
}

void drawButtonRow(Console& console, const WarningBox& box) {
  console.winGotoXY(kButtonRowColumn, kButtonRow);
  for (const ButtonFace& face : kButtonFaces) {
    console.setTextAttr(box.colours[warningBody]);
    console.putText(kButtonGap);
    console.setTextAttr(box.colours[face.button == box.currentButton ? warningCurrentButton : warningButton]);
    console.putText(face.text);
    console.setTextAttr(box.colours[warningBody]);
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

}  // namespace

WarningAnswer askWarning(Windows& windows, WarningBox& box) {
  if (box.currentButton != WarningButton::no && box.currentButton != WarningButton::cancel)
    box.currentButton = WarningButton::yes;
  if (box.alwaysStartsOn) box.currentButton = *box.alwaysStartsOn;
  Console& console = windows.console();
  const ColorSet& colours = box.colours;
  // Columns 16-63, rows 7-17 with the shadow inside; the interior is 17-60, 8-15.
  if (!windows.openFramedWindow({.rect = centredRect(kBoxWidth, kBoxHeight),
                                 .frameAttr = colours[warningFrame],
                                 .titleAttr = colours[warningTitle],
                                 .bodyAttr = colours[warningBody],
                                 .title = " Предупреждение "_cp866,
                                 .titleColumn = kTitleColumn,
                                 .shadowAttr = colours[warningShadow]})) {
    windows.closeWindow();  // no room to save the screen: nothing is asked
    return WarningAnswer::kCancelAnswer;
  }
  for (std::size_t line = 0; line < box.lines.size(); ++line) {
    console.putTextAt(kLineColumn, kFirstLineRow + static_cast<int>(line),
                      std::string_view(box.lines[line].data(), box.lines[line].size()));
  }
  drawButtonRow(console, box);
  console.setTextAttr(colours[warningBody]);
  console.putTextAt(kButtonShadowColumn, kButtonShadowRow, kButtonShadows);
  windows.endScreenUpdate();

  WarningAnswer answer = WarningAnswer::kCancelAnswer;
  for (bool asking = true; asking;) {
    const Key key = console.readKeyPress();
    if (key.pasted) continue;
    if (key.is(keys::kEnter)) {
      answer = answerOf(box.currentButton);
      asking = false;
    } else if (key.is(keys::kEsc)) {
      asking = false;
    } else if (key.is(keys::kRight) || key.is(keys::kTab)) {
      box.currentButton = nextButton(box.currentButton);
      drawButtonRow(console, box);
    } else if (key.is(keys::kLeft)) {
      box.currentButton = previousButton(box.currentButton);
      drawButtonRow(console, box);
    }
  }

  windows.beginScreenUpdate();
  windows.closeWindow();
  windows.endScreenUpdate();
  return answer;
}

namespace {

enum class StartButton { remembered, alwaysTheSame };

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

#pragma once
// The warning box: a question of three 40-character lines with the buttons ДА, НЕТ
// and ОТМЕНА. A box remembers the button the user last stood on, so that its next
// showing starts there, unless it always starts on one button.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "ui/color_sets.h"
#include "ui/windows.h"

namespace tivelka {

enum class WarningAnswer : int {
  kYes = -1,          // ДА
  kNo = 0,            // НЕТ
  kCancelAnswer = 2,  // ОТМЕНА or Esc
};

enum class WarningButton : int { yes = 1, no = 2, cancel = 3 };

inline constexpr std::size_t kWarningLineLength = 40;
using WarningLine = std::array<char, kWarningLineLength>;

// `leadingBlanks` blanks, then the code page 866 text, then blanks up to 40
// characters (a longer text is cut).
constexpr WarningLine warningLine(std::size_t leadingBlanks, std::string_view text) {
  WarningLine line{};
  for (std::size_t i = 0; i < line.size(); ++i) {
    const bool inText = i >= leadingBlanks && i - leadingBlanks < text.size();
    line[i] = inText ? text[i - leadingBlanks] : ' ';
  }
  return line;
}

struct WarningBox {
  ColorSet colors = WarningColors;
  WarningButton currentButton = WarningButton::yes;
  // Where every showing starts, for a box on which an Enter out of habit on the
  // button last chosen would throw work away; nothing: where the last one ended.
  std::optional<WarningButton> alwaysStartsOn;
  std::array<WarningLine, 3> lines{};
};

// Shows the box in the middle of the screen and answers by the button chosen with
// Enter, or kCancelAnswer on Esc. Right and Tab move to the next button, Left to the
// previous one; other keys and pasted keys are ignored. The screen, cursor and
// attribute are as before when it returns.
WarningAnswer askWarning(Windows& windows, WarningBox& box);

// The questions the system asks, each with its own remembered button.
struct WarningBoxes {
  WarningBox sourceUnsaved;    // before a new text, another file or leaving
  WarningBox codeUnsaved;      // before clearing an unsaved memory image
  WarningBox leaveProgram;     // before ending the program
  WarningBox notTranslated;    // before running a text changed since its translation
  WarningBox fileChanged;      // before saving over a file someone else wrote meanwhile

  WarningBoxes();
};

}  // namespace tivelka

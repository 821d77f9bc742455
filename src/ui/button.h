#pragma once
// The push button of the dialogs: its marked text on one row, a ▄ in the cell after
// it and a row of ▀ under it from one column to the right, as a shadow in black on
// the background that was there.

#include <string_view>

#include "ui/color_sets.h"
#include "ui/dialog_result.h"
#include "ui/windows.h"

namespace tivelka {

struct Button {
  // Column and row relative to the current window's top-left cell.
  int x = 0;
  int y = 0;
  // 0 text, 1 hot letter, 2 and 3 the same with the focus.
  ColorSet colors = DialogColors.from(dialogButtons);
  std::string_view text{};  // code page 866 marked text
};

// The button without the focus.
void drawButton(Windows& windows, const Button& button);

// Gives the button the focus until Tab (kNextControl), Esc (kCancel) or Enter
// (kAccept); other keys, hot letters and pasted keys included, are ignored.
DialogResult runButton(Windows& windows, const Button& button);

}  // namespace tivelka

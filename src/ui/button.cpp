/*
 * Draws a push button with its shadow and runs the key loop that gives it the focus. Both public
 * functions draw through one helper, which picks the colours by focus, so gaining and losing the
 * focus are plain redraws in place.
 */
#include "ui/button.h"

#include "base/key.h"
#include "ui/marked_text.h"

namespace tivelka {

namespace {

constexpr uint8_t kShadowRight = 0xDC;  // ▄
constexpr uint8_t kShadowBelow = 0xDF;  // ▀

void drawButtonWithFocus(Windows& windows, const Button& button, bool focused) {
  Console& console = windows.console();
  const int column = console.window().winLeft + button.x;
  const int row = console.window().winTop + button.y;
  const int width = markedTextWidth(button.text);
  // The shadow is black on the background beside the button, read before it is
  // covered.
  const TextAttr shadow = cellAttr(console.cellAt(column + width, row)) & 0xF0;
  drawMarkedText(console, column, row, button.text, button.colors[focused ? buttonFocused : buttonText],
                 button.colors[focused ? buttonFocusedHot : buttonHot]);
  // The mask keeps the background half of the attribute and makes the foreground black: 0x7F gives
  // 0x70. A redraw reads this shadow cell back and gets the same value, so repeated drawing is
  // stable.
  console.putCell(kShadowRight, shadow, column + width, row);
  for (int cell = 1; cell <= width; ++cell) console.putCell(kShadowBelow, shadow, column + cell, row + 1);
}

}  // namespace

void drawButton(Windows& windows, const Button& button) {
  drawButtonWithFocus(windows, button, false);
}

DialogResult runButton(Windows& windows, const Button& button) {
  drawButtonWithFocus(windows, button, true);
  DialogResult result = DialogResult::kCancel;
  for (bool waiting = true; waiting;) {
    const Key key = windows.console().readKeyPress();
    // Skipped before the switch, so an Enter inside pasted text cannot press the button.
    if (key.pasted) continue;
    waiting = false;
    switch (key.character) {
      case 9: result = DialogResult::kNextControl; break;
      case 27: result = DialogResult::kCancel; break;
      case 13: result = DialogResult::kAccept; break;
      default: waiting = true; break;
    }
  }
  drawButtonWithFocus(windows, button, false);
  return result;
}

}  // namespace tivelka

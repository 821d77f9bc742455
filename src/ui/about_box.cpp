/*
 * Shows the product name and version in a framed window and holds it open with one Ok button,
 * whose key loop decides when the box ends.
 */
#include "ui/about_box.h"

#include "base/cp866.h"
#include "ui/button.h"
#include "ui/color_sets.h"

namespace tivelka {
namespace {

constexpr ScreenRect kAboutBoxRect = growRect(rectFromSize(15, 4, 37, 12));
constexpr int kTitleColumn = 11;

}  // namespace

void showAboutBox(Windows& windows) {
  Console& console = windows.console();
  const ScopedWindow window(windows, {.rect = kAboutBoxRect,
                                      .frameAttr = DialogColors[dialogFrame],
                                      .titleAttr = DialogColors[dialogFrame],
                                      .bodyAttr = DialogColors[dialogBody],
                                      .title = " О программе "_cp866,
                                      .titleColumn = kTitleColumn,
                                      .hideCursor = false});
  // Nothing is drawn and no key is awaited when the window did not open.
  if (!window.opened()) return;
  console.putTextAt(10, 1, "Ракс \"Тивелька\""_cp866);
  console.putTextAt(12, 2, "Версия 1.0"_cp866);
  const Button ok{.x = 12, .y = 9, .text = "    ~O~k    "};
  // The result is dropped because accept, cancel and next control all just end the box.
  runButton(windows, ok);
}

}  // namespace tivelka

#include "ui/about_box.h"

#include "base/cp866.h"
#include "ui/button.h"
#include "ui/color_sets.h"

namespace tivelka {
namespace {

enum AboutRole : size_t { aboutFrame = 0, aboutBody = 2 };

constexpr ScreenRect kAboutBoxRect = growRect(rectFromSize(15, 4, 37, 12));
constexpr int kTitleColumn = 11;

}  // namespace

void showAboutBox(Windows& windows) {
  Console& console = windows.console();
  const ScopedWindow window(windows, {.rect = kAboutBoxRect,
                                      .frameAttr = DialogColors[aboutFrame],
                                      .titleAttr = DialogColors[aboutFrame],
                                      .bodyAttr = DialogColors[aboutBody],
                                      .title = " О программе "_cp866,
                                      .titleColumn = kTitleColumn,
                                      .hideCursor = false});
  if (!window.opened()) return;
  console.putTextAt(10, 1, "Ракс \"Тивелька\""_cp866);
  console.putTextAt(12, 2, "Версия 1.0"_cp866);
  const Button ok{.x = 12, .y = 9, .text = "    ~O~k    "};
  runButton(windows, ok);
}

}  // namespace tivelka

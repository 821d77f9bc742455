/*
 * Lets the user edit the source and code directories in a centred window. The fields work directly
 * on the caller's settings, so accepting needs no copying back, and cancelling restores a copy
 * made before the key handling starts.
 */
#include "screens/files/directories_window.h"

#include "base/cp866.h"
#include "ui/button.h"
#include "ui/focus_cycle.h"
#include "ui/input_field.h"

namespace tivelka {

namespace {

// The size without the border: 47 by 10, grown by one cell on each side, gives the 49 by 12 cells
// of columns 15-63 and rows 6-17. The rows and columns below count within the window.
constexpr int kFrameWidth = 47;
constexpr int kFrameHeight = 10;
constexpr int kTitleColumn = 17;
constexpr int kFieldLeft = 2;
constexpr int kFieldRight = 42;
constexpr int kSourceFieldRow = 2;
constexpr int kCodeFieldRow = 5;
constexpr int kButtonRow = 7;

}  // namespace

void runDirectoriesWindow(Windows& windows, DirectorySettings& settings) {
  // The frame and the shadow inside it: columns 15-63, rows 6-17.
  const ScopedWindow window(windows, {.rect = growRect(centredRect(kFrameWidth, kFrameHeight)),
                                      .frameAttr = DialogColors[dialogFrame],
                                      .titleAttr = DialogColors[dialogFrame],
                                      .bodyAttr = DialogColors[dialogBody],
                                      .title = " Директории "_cp866,
                                      .titleColumn = kTitleColumn});
  if (!window.opened()) return;  // no room to save the screen: the settings stay as they are
  InputField sourceField{.x = kFieldLeft,
                         .y = kSourceFieldRow,
                         .x2 = kFieldRight,
                         .buffer = settings.sourceDirectory,
                         .label = "Директория ~и~сходных файлов:"_cp866};
  InputField codeField{.x = kFieldLeft,
                       .y = kCodeFieldRow,
                       .x2 = kFieldRight,
                       .buffer = settings.codeDirectory,
                       .label = "Директория файлов ~к~ода:"_cp866};
  const Button ok{.x = 9, .y = kButtonRow, .text = "    ~O~k    "};
  const Button cancel{.x = 25, .y = kButtonRow, .text = "  ~О~тмена  "_cp866};
  // The flag on the last button is what sets it apart from Ok, whose result keeps the settings.
  const DialogControl controls[] = {
      {&sourceField}, {&codeField}, {&ok}, {&cancel, /*cancels=*/true}};
  drawDialogControls(windows, controls);

  // Must be taken before runFocusCycle, which lets typing change the settings in place; both
  // directories are restored together, even if only one was edited.
  const DirectorySettings backup = settings;
  if (runFocusCycle(windows, controls) == DialogResult::kCancel) settings = backup;
}

}  // namespace tivelka

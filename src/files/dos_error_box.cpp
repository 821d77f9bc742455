/*
 * Shows an error's message in a framed window and closes it after a key press, so the caller is
 * held up until the user answers.
 */
#include "files/dos_error_box.h"

#include "ui/color_sets.h"

namespace tivelka {

void showDosError(Windows& windows, DosErrorCode code) {
  Console& console = windows.console();
  windows.openFramedWindow({.rect = growRect(kDosErrorInterior),
                            .frameAttr = kDosErrorFrameAttr,
                            .bodyAttr = kDosErrorTextAttr,
                            .shadowOutside = true});
  console.winGotoXY(0, 1);
  console.putText(dosErrorMessage(code));
  console.waitKey();
  windows.closeWindow();
}

}  // namespace tivelka

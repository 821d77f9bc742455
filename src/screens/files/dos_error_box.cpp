/*
 * Shows the message of a DOS error in a small window and blocks until a key is pressed; the scoped
 * window then closes on return.
 */
#include "screens/files/dos_error_box.h"

#include "ui/color_sets.h"

namespace tivelka {

void showDosError(Windows& windows, DosErrorCode code) {
  Console& console = windows.console();
  const ScopedWindow window(windows, {.rect = growRect(kDosErrorInterior),
                                      .frameAttr = kDosErrorFrameAttr,
                                      .bodyAttr = kDosErrorTextAttr,
                                      .shadowOutside = true});
  if (!window.opened()) return;  // no room to save the screen: nothing is shown
  // Row 1 is the middle of the three interior rows.
  console.putTextAt(0, 1, dosErrorMessage(code));
  console.waitKey();
}

}  // namespace tivelka

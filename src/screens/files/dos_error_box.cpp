#include "screens/files/dos_error_box.h"

#include "ui/color_sets.h"

namespace tivelka {

void showDosError(Windows& windows, DosErrorCode code) {
  Console& console = windows.console();
  if (!windows.openFramedWindow({.rect = growRect(kDosErrorInterior),
                                 .frameAttr = kDosErrorFrameAttr,
                                 .bodyAttr = kDosErrorTextAttr,
                                 .shadowOutside = true})) {
    windows.closeWindow();  // no room to save the screen: nothing is shown
    return;
  }
  console.putTextAt(0, 1, dosErrorMessage(code));
  console.waitKey();
  windows.closeWindow();
}

}  // namespace tivelka

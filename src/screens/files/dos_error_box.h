#pragma once
// The DOS error box: every failed file operation is shown in it with its message, in
// white on red under the middle of the screen, until a key is pressed.

#include "files/host/dos_error.h"
#include "ui/windows.h"

namespace tivelka {

inline constexpr ScreenRect kDosErrorInterior = rectFromSize(12, 10, 40, 3);

void showDosError(Windows& windows, DosErrorCode code);

}  // namespace tivelka

#pragma once
// The diagnostics box (F4): the video mode, the bytes of the window stack in use and
// the terminal the system runs in, until a key is pressed.

#include "shell/application.h"

namespace tivelka {

void showDiagnosticsBox(Application& app);

}  // namespace tivelka

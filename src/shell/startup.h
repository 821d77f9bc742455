#pragma once
// Start-up: the start-up screen with the hardware report and the loading of the
// dissolve table, then the main screen revealed with the dissolve.

#include <string>

#include "platform/hardware.h"
#include "shell/application.h"

namespace tivelka {

// Answers false when start-up was refused (unsuitable adapter, no dissolve table):
// the report and its message stay on the screen and the program must end.
bool showStartupScreen(Application& app, HardwareProbe& probe, const std::string& dataDirectory);

// Composes the main screen in the back buffer and dissolves it in.
void revealMainScreen(Application& app);

// The attribute of the empty main screen.
inline constexpr TextAttr kMainScreenAttr = 0x07;

}  // namespace tivelka

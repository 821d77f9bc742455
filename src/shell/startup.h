#pragma once
// Start-up: the start-up screen with the hardware report, the loading of the dissolve
// table and of the settings file.

#include <string>

#include "platform/hardware.h"
#include "shell/application.h"

namespace tivelka {

// Answers false when start-up was refused (unsuitable adapter, no dissolve table):
// the report and its message stay on the screen and the program must end.
bool showStartupScreen(Application& app, HardwareProbe& probe, const std::string& dataDirectory);

}  // namespace tivelka

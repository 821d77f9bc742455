#pragma once
// The whole full-screen system on a console: start-up, the working modes, exit.

#include <string>

#include "files/formats/start_file.h"
#include "platform/hardware.h"
#include "shell/application.h"

namespace tivelka {

// Exit statuses of the full-screen system.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitStartupRefused = 1;

// Runs the system from its start-up screen until the user leaves it, and answers the
// exit status. A refused start-up leaves its report on the screen; a normal end
// leaves the farewell screen. `startFile`, when given, is in the editor (a source
// text) or in memory with code-editor mode first (an image) once the About box closes.
int runSystem(Application& app, HardwareProbe& probe, const std::string& dataDirectory,
              const StartFile* startFile = nullptr);

}  // namespace tivelka

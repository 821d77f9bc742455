#pragma once
// The settings commands: the directory settings saved to and loaded from the
// settings file in the start-up directory, and loaded once during start-up with a
// line of the start-up report.
//
// A load takes the settings only when the whole 160-byte record arrived; any failure
// leaves them as they were. A save replaces the file whole (file_io.h), so a failed
// save leaves the old file as it was.

#include "files/dos/directory_settings.h"
#include "files/dos/file_services.h"
#include "files/host/file_system.h"
#include "platform/console.h"
#include "ui/windows.h"

namespace tivelka {

// Each answers whether it succeeded; a failure has been shown in the DOS error box.
bool saveSettings(FileSystem& files, FileServices& services, const DirectorySettings& settings,
                  Windows& windows);
bool loadSettings(FileSystem& files, FileServices& services, DirectorySettings& settings,
                  Windows& windows);

// The settings file's lines of the start-up report: "Loading VROK.ZKR...", then in
// green that it was read, or in red that it was not found or could not be read.
bool loadSettingsAtStartup(FileSystem& files, FileServices& services, DirectorySettings& settings,
                           Console& console);

}  // namespace tivelka

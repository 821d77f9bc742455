#pragma once
// The file services' state for the whole run: where drive C: is on the host, the
// current directory of the dialogs below it, and the device error that a failed
// operation left for its caller to take.
//
// Drive C: is the directory the program was started in. The process never changes
// its working directory: the files the program keeps there (the settings, the
// clipboard, the dissolve table) stay where they are whatever the dialogs do.

#include <cstdint>
#include <string>

#include "files/dos/dos_paths.h"
#include "files/host/file_io.h"
#include "files/host/file_system.h"

namespace tivelka {

inline constexpr int kNoDeviceError = 255;

struct FileServices {
  std::string startupDirectory{kStartupDirectory};  // always "C:\"
  std::string startupHostPath = ".";                // the host directory behind C:
  DosPath currentDirectory;                         // of the dialogs, below C:
  int pendingDeviceError = kNoDeviceError;          // a device code 0-12, or none
  bool running = false;
};

// Takes the start-up directory's host path (when the system cannot tell it, the
// working directory stands for itself), makes C:\ current and clears the pending
// device error.
void initFileServices(FileServices& services, FileSystem& files);

void shutdownFileServices(FileServices& services);

// Leaves a device error (0 write-protected, 2 not ready, ... 12 general failure) for
// the next takeDeviceError.
void noteDeviceError(FileServices& services, int deviceCode);

// A pending device error turns the result into a failure with its code + 100; the
// pending error is cleared in every case.
FileResult takeDeviceError(FileServices& services, FileResult result);

}  // namespace tivelka

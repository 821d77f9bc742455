/*
 * Starts and ends the file services' state and carries one pending device error from where it is
 * noted to the next result taken.
 */
#include "files/dos/file_services.h"

namespace tivelka {

void initFileServices(FileServices& services, FileSystem& files) {
  std::string host;
  services.startupHostPath = files.currentDirectory(host) == 0 && !host.empty() ? host : ".";
  services.startupDirectory = std::string(kStartupDirectory);
  services.currentDirectory = DosPath{};
  services.pendingDeviceError = kNoDeviceError;
  services.running = true;
}

void shutdownFileServices(FileServices& services) {
  services.pendingDeviceError = kNoDeviceError;
  services.running = false;
}

void noteDeviceError(FileServices& services, int deviceCode) {
  services.pendingDeviceError = deviceCode;
}

FileResult takeDeviceError(FileServices& services, FileResult result) {
  // A pending error overrides even a successful result, with code 2 reported as 102, and is
  // cleared so it is reported once.
  if (services.pendingDeviceError != kNoDeviceError) {
    result.ok = false;
    result.error = services.pendingDeviceError + 100;
  }
  services.pendingDeviceError = kNoDeviceError;
  return result;
}

}  // namespace tivelka

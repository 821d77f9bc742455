/*
 * A new path is built beside the old one and checked against the host, and the caller's path is
 * assigned last, so an error in either step leaves it unchanged.
 */
#include "files/dos/change_path.h"

#include "files/dos/host_directory.h"

namespace tivelka {

DosErrorCode enterDirectory(FileSystem& files, const std::string& hostRoot, DosPath& path,
                            std::string_view text) {
  const PathChange change = changeDirectory(path, text);
  if (change.error != 0) return change.error;
  const HostDirectory host = hostDirectoryOf(files, hostRoot, change.path);
  if (host.error != 0) return host.error;
  path = change.path;
  return 0;
}

DosErrorCode changeToPath(FileSystem& files, FileServices& services, std::string_view text) {
  if (text.find_first_of("*?") != std::string_view::npos) return kErrorBadFileName;
  // The current directory is passed by reference, so success changes it at once.
  return enterDirectory(files, services.startupHostPath, services.currentDirectory, text);
}

}  // namespace tivelka

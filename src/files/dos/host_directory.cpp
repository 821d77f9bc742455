/*
 * Turns DOS paths and names into host paths by listing each directory and letting lookUpHostName
 * pick the matching entry. hostDirectoryOf walks down from the root one component at a time;
 * hostFileOf resolves a single name in a directory already found. Both report failure through the
 * error field and leave the path empty.
 */
#include "files/dos/host_directory.h"

#include <cerrno>
#include <vector>

#include "files/dos/dos_names.h"

namespace tivelka {

std::string joinHostPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + '/' + name;
}

HostDirectory hostDirectoryOf(FileSystem& files, const std::string& hostRoot, const DosPath& path) {
  HostDirectory found{0, hostRoot};
  for (const std::string& name : path.names) {
    std::vector<std::string> entries;
    if (int error = files.list(found.hostPath, entries)) {
      DosErrorCode code = dosErrorFromErrno(error, Transfer::reading);
      // What is missing here is a directory, so file not found (2) becomes path not found (3).
      return {code == kErrorFileNotFound ? kErrorPathNotFound : code, {}};
    }
    std::optional<std::string> host = lookUpHostName(entries, name);
    if (!host) return {kErrorPathNotFound, {}};
    std::string next = joinHostPath(found.hostPath, *host);
    FileStatus status;
    int error = files.status(next, true, status);
    // ENOENT for an entry that was just listed means a link leading nowhere or an entry removed
    // since.
    if (error == ENOENT || (error == 0 && status.kind != FileKind::directory))
      return {kErrorPathNotFound, {}};
    if (error != 0) return {dosErrorFromErrno(error, Transfer::reading), {}};
    found.hostPath = std::move(next);
  }
  return found;
}

HostFile hostFileOf(FileSystem& files, const std::string& hostDirectory, std::string_view dosName) {
  if (hasForbiddenPathByte(dosName) || !isValidDosName(dosName)) return {kErrorBadFileName, {}, {}};
  std::vector<std::string> entries;
  if (int error = files.list(hostDirectory, entries)) {
    DosErrorCode code = dosErrorFromErrno(error, Transfer::reading);
    return {code == kErrorFileNotFound ? kErrorPathNotFound : code, {}, {}};
  }
  std::optional<std::string> host = lookUpHostName(entries, dosName);
  // No entry matches: the error stays 0 and the empty status marks the file as new.
  if (!host) return {0, joinHostPath(hostDirectory, hostNameOfDosName(upperCaseName(dosName))), {}};
  HostFile file{0, joinHostPath(hostDirectory, *host), FileStatus{}};
  if (int error = files.status(file.hostPath, true, *file.status))
    return {error == ENOENT ? kErrorAccessDenied : dosErrorFromErrno(error, Transfer::reading),
            {}, {}};
  return file;
}

}  // namespace tivelka

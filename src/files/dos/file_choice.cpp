#include "files/dos/file_choice.h"

#include "files/dos/host_directory.h"

namespace tivelka {

namespace {

constexpr unsigned kNewFilePermissions = 0666;  // narrowed by the file mode mask

ChosenFile refused(DosErrorCode error) { return {.error = error, .hostPath = {}, .created = false}; }

// Opens the file and closes it again: it is a regular file that can be read (open) or
// written (save) now. Nothing is created or changed.
ChosenFile checkExisting(FileSystem& files, const std::string& path, FileDialogMode mode) {
  const bool save = mode == FileDialogMode::save;
  const Transfer transfer = save ? Transfer::writing : Transfer::reading;
  int descriptor = -1;
  if (const int error = files.open(path, save ? OpenAccess::write : OpenAccess::read, descriptor))
    return refused(dosErrorForPath(files, error, path, transfer));
  FileStatus status;
  const int statusError = files.status(descriptor, status);
  const int closeError = files.close(descriptor);
  if (statusError != 0) return refused(dosErrorFromErrno(statusError, transfer));
  if (status.kind != FileKind::regular) return refused(kErrorAccessDenied);
  if (closeError != 0) return refused(dosErrorFromErrno(closeError, transfer));
  return {.error = 0, .hostPath = path, .created = false};
}

// A new empty file under the name; a close that fails takes it away again.
ChosenFile createEmpty(FileSystem& files, const std::string& path) {
  int descriptor = -1;
  if (const int error = files.create(path, kNewFilePermissions, descriptor))
    return refused(dosErrorForPath(files, error, path, Transfer::writing));
  if (const int error = files.close(descriptor)) {
    files.remove(path);
    return refused(dosErrorFromErrno(error, Transfer::writing));
  }
  return {.error = 0, .hostPath = path, .created = true};
}

}  // namespace

ChosenFile chooseFile(FileSystem& files, const std::string& hostDirectory, std::string_view dosName,
                      FileDialogMode mode, bool createMissing) {
  const HostFile file = hostFileOf(files, hostDirectory, dosName);
  if (file.error != 0) return refused(file.error);
  if (file.status) {
    // A directory here is one that could not be entered: its path would be too long.
    if (file.status->kind == FileKind::directory) return refused(kErrorPathNotFound);
    if (file.status->kind != FileKind::regular) return refused(kErrorAccessDenied);
    return checkExisting(files, file.hostPath, mode);
  }
  if (mode == FileDialogMode::save) return {.error = 0, .hostPath = file.hostPath, .created = false};
  if (!createMissing) return refused(kErrorFileNotFound);
  return createEmpty(files, file.hostPath);
}

}  // namespace tivelka

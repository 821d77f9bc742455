/*
 * Moves whole memory images between host files and the machine's memory, and finds the host path
 * of the current code file from its DOS name and directory. Load and write show their own errors
 * and answer only success or failure, while the lookup shows nothing and leaves its two error
 * codes to the caller.
 */
#include "screens/files/code_file_transfers.h"

#include <optional>

#include "files/dos/change_path.h"
#include "screens/files/dos_error_box.h"
#include "files/host/file_io.h"
#include "files/dos/host_directory.h"
#include "files/formats/memory_image.h"

namespace tivelka {

bool loadCodeFile(FileSystem& files, FileServices& services, const std::string& hostPath,
                  MemoryCells& memory, Windows& windows, FileRecord* record) {
  // Cleared before the read, so a file that cannot be read also leaves zeros, not the previous
  // program.
  memory.fill(0);
  FileContents contents = readWholeFile(files, hostPath, kCodeImageBytes);
  const FileResult result = takeDeviceError(services, contents.result);
  if (!result.ok) {
    showDosError(windows, result.error);
    return false;
  }
  // Converted apart from the memory, so a wrong length never leaves it partly filled.
  std::optional<MemoryCells> image = memoryFromImageBytes(contents.bytes);
  if (!image) {
    showDosError(windows, kErrorWrongImageLength);
    return false;
  }
  memory = *image;
  if (record) *record = recordOf(contents.status);
  return true;
}

// Takes no FileRecord, so a caller that keeps one has to renew it after a successful write.
bool writeCodeFile(FileSystem& files, FileServices& services, const std::string& hostPath,
                   const MemoryCells& memory, Windows& windows) {
  FileResult result = writeWholeFile(files, hostPath, memoryImageBytes(memory),
                                     WriteTarget::regularFileOnly);
  result = takeDeviceError(services, result);
  if (!result.ok) showDosError(windows, result.error);
  return result.ok;
}

CodeFileLookup findCodeFile(FileSystem& files, const FileServices& services,
                            const CodeFileName& file) {
  CodeFileLookup lookup;
  // A copy: entering the file's directory leaves the services' current directory as it was.
  DosPath directory = services.currentDirectory;
  lookup.directoryError =
      enterDirectory(files, services.startupHostPath, directory, directoryText(file.directory));
  if (lookup.directoryError != 0) return lookup;
  const HostDirectory host = hostDirectoryOf(files, services.startupHostPath, directory);
  if (host.error != 0) {
    lookup.directoryError = host.error;
    return lookup;
  }
  const HostFile found = hostFileOf(files, host.hostPath, file.name);
  if (found.error != 0) {
    lookup.fileError = found.error;
  } else if (!found.status) {
    // The name could be resolved but no file has it, which is reported as an error of its own.
    lookup.fileError = kErrorFileNotFound;
  } else {
    lookup.hostPath = found.hostPath;
  }
  return lookup;
}

}  // namespace tivelka

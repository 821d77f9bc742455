#pragma once
// The memory image transfers of the code-file commands: reading an image into the
// machine's memory, writing the memory out, and finding the current code file.
// Failures are shown in the DOS error box; each transfer answers whether it worked.

#include <string>
#include <string_view>

#include "files/dos/directory_settings.h"
#include "files/host/dos_error.h"
#include "files/host/file_identity.h"
#include "files/dos/file_services.h"
#include "files/host/file_system.h"
#include "machine/machine_state.h"
#include "ui/windows.h"

namespace tivelka {

inline constexpr std::string_view kDefaultCodeName = "NONAME.ZKB";

// The memory image the code commands work on: the name and directory of the last
// image loaded or written through a code file dialog.
struct CodeFileName {
  std::string name{kDefaultCodeName};
  DirectorySetting directory{};  // empty before any: the dialogs' current directory
  FileRecord record;  // the file as it was loaded or last written; untaken before any
};

// Clears the memory, then reads the image: a file that is not exactly 512 bytes long
// gives error 1 and leaves the memory all zero. `record`, when given, is what the
// file was as it was read.
bool loadCodeFile(FileSystem& files, FileServices& services, const std::string& hostPath,
                  MemoryCells& memory, Windows& windows, FileRecord* record = nullptr);

// Replaces the file whole with the 512 bytes of the memory.
bool writeCodeFile(FileSystem& files, FileServices& services, const std::string& hostPath,
                   const MemoryCells& memory, Windows& windows);

// Where the current code file is on the host. A directory that is not there is told
// apart from a file that is not there: the one leads to choosing another file, the
// other is an error, since saving never creates the current file.
struct CodeFileLookup {
  DosErrorCode directoryError = 0;
  DosErrorCode fileError = 0;  // when the directory is there
  std::string hostPath;        // when both are 0
};
CodeFileLookup findCodeFile(FileSystem& files, const FileServices& services,
                            const CodeFileName& file);

}  // namespace tivelka

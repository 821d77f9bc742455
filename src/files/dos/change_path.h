#pragma once
// Walking through the directories below C: as the file dialogs do: a typed directory
// text names a directory from the current one, and is taken only when the host has
// it. The process's own working directory never changes.

#include <string>
#include <string_view>

#include "files/host/dos_error.h"
#include "files/dos/dos_paths.h"
#include "files/dos/file_services.h"
#include "files/host/file_system.h"

namespace tivelka {

// Makes `path` the directory that `text` names from it ("SUB", "..", "C:\A\B\"),
// when the host has that directory; otherwise answers the error and leaves `path`.
DosErrorCode enterDirectory(FileSystem& files, const std::string& hostRoot, DosPath& path,
                            std::string_view text);

// The whole text taken as a directory path, with or without a final backslash, made
// the current directory of the file services. A wildcard anywhere is an invalid
// name; on any failure the current directory stays.
DosErrorCode changeToPath(FileSystem& files, FileServices& services, std::string_view text);

}  // namespace tivelka

#pragma once
// The host entries behind DOS paths and names: each name is looked up among the
// host directory's entries (dos_names.h), so that a name in any case finds the file
// the listing shows, and a new file is made under its upper-case name.

#include <optional>
#include <string>
#include <string_view>

#include "files/host/dos_error.h"
#include "files/dos/dos_paths.h"
#include "files/host/file_system.h"

namespace tivelka {

struct HostDirectory {
  DosErrorCode error = 0;
  std::string hostPath;  // when no error
};

// The host directory of a path below C:, whose host path is `hostRoot`. A name that is
// not there, or is there and not a directory (through links), is a missing directory
// (3); a directory that cannot be listed gives its own error.
HostDirectory hostDirectoryOf(FileSystem& files, const std::string& hostRoot, const DosPath& path);

struct HostFile {
  DosErrorCode error = 0;
  std::string hostPath;                  // the entry found, or the new file's path
  std::optional<FileStatus> status;      // through links; nothing for a new file
};

// The host file a DOS name stands for in a host directory: the entry the lookup picks,
// or a new file under the upper-case name. A name that is not a valid 8.3 name (or
// holds "/" or control bytes) is an invalid name (60) before any file call; a link
// that leads nowhere is an access error (5); a directory that cannot be listed gives
// its own error.
HostFile hostFileOf(FileSystem& files, const std::string& hostDirectory, std::string_view dosName);

// A host path and a name in it.
std::string joinHostPath(const std::string& directory, const std::string& name);

}  // namespace tivelka

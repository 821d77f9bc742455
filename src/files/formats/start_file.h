#pragma once
// The file named on the command line of the full-screen system: a source text or a
// memory image inside the start-up directory, read before the screen is taken so that
// a refusal can be one line on standard error.

#include <cstddef>
#include <string>
#include <string_view>

#include "files/dos/dos_paths.h"
#include "files/host/file_identity.h"
#include "files/host/file_system.h"

namespace tivelka {

enum class StartFileKind { sourceText, memoryImage };

struct StartFile {
  std::string error;  // UTF-8, one line; empty when the file can be used
  StartFileKind kind = StartFileKind::sourceText;
  DosPath directory;     // below C:
  std::string dosName;   // upper case, code page 866
  std::string hostPath;  // the file on the host, or where a new one would be made
  bool exists = false;   // a missing source text starts empty under its name
  std::string bytes;     // the file's contents
  FileRecord record;     // the file as it was read, or that it was not there
};

// `argument` is a host path, relative to the start-up directory or absolute; every
// part of it below the start-up directory must be a name the dialogs can show. A
// source file may be at most `sourceLimit` bytes long (its text and a final 0x1A), and
// its text comes as the editor opens a file; a memory image must be 512 bytes.
StartFile readStartFile(FileSystem& files, const std::string& startupHostPath,
                        std::string_view argument, std::size_t sourceLimit);

}  // namespace tivelka

#pragma once
// The checks behind choosing a file in a file dialog. Opening wants a regular file
// that can be read now; saving wants a regular file that can be written, or a name
// that is free, and creates and truncates nothing: the caller replaces the file whole.

#include <cstdint>
#include <string>
#include <string_view>

#include "files/host/dos_error.h"
#include "files/host/file_system.h"

namespace tivelka {

enum class FileDialogMode : std::uint8_t { open = 0, save = 1 };

struct ChosenFile {
  DosErrorCode error = 0;
  std::string hostPath;  // when no error
  bool created = false;  // a new empty file was made for opening
};

// The file a DOS name stands for in a host directory, typed or chosen in the list. In
// open mode a name that names nothing is created empty when `createMissing`
// (exclusively: a name taken meanwhile, or by a link, is not overwritten), else it is
// a missing file (2). In save mode a free name is taken as it is.
ChosenFile chooseFile(FileSystem& files, const std::string& hostDirectory,
                      std::string_view dosName, FileDialogMode mode, bool createMissing);

}  // namespace tivelka

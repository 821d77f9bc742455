#pragma once
// The pupils' files that "tivelka grade" is given: files and folders. A folder gives
// every ".ZKS" and ".ZKB" in it (the extension in any case; no folder inside it), in
// name order (letters compared without their case, Cyrillic too, Ё as Е; names that
// are then the same by their bytes); the same file reached twice (named twice, through a link, by its
// folder and by name) counts once, at its first place.

#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_files.h"
#include "files/host/file_system.h"

namespace tivelka {

struct PupilFiles {
  std::vector<std::string> paths;
  // Why a folder could not be listed ("FOLDER: MESSAGE"); the paths are then not whole.
  FileProblem problem;
  bool listed() const { return problem.text.empty(); }
};

PupilFiles pupilFiles(FileSystem& files, const std::vector<std::string>& arguments);

// Whether a name in a folder is a pupil's program: ".ZKS" or ".ZKB" in any case.
bool isProgramFileName(std::string_view name);

}  // namespace tivelka

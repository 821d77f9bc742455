#pragma once
// Whole-file reads and writes for the batch commands and the file commands.
//
// A write never damages the file it replaces: the bytes go to a new file in the
// same directory, which takes the old one's name only once it is complete.

#include <cstddef>
#include <string>
#include <string_view>

#include "files/dos_error.h"

namespace tivelka {

struct FileResult {
  bool ok = true;
  DosErrorCode error = 0;  // when not ok

  static FileResult success() { return {}; }
  static FileResult failure(DosErrorCode code) { return {false, code}; }
};

struct FileContents {
  std::string bytes;
  FileResult result;
};

// The file's bytes, at most `byteLimit` + 1 of them: a result longer than the
// limit tells the caller that the file is too long, without reading all of it.
FileContents readWholeFile(const std::string& path, std::size_t byteLimit);

// Replaces (or creates) the file with exactly these bytes. On failure the old file,
// if any, is left as it was and no other file remains.
FileResult writeWholeFile(const std::string& path, std::string_view bytes);

// Whether both paths name one existing file (through links and different spellings).
bool isSameFile(const std::string& first, const std::string& second);

}  // namespace tivelka

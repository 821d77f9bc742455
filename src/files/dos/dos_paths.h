#pragma once
// Paths as the screens show and take them. The program's only drive is C:, which is
// the directory the program was started in; the current directory of the dialogs is
// a logical path below it (the process never changes its own directory, so the files
// the program keeps in the start-up directory stay where they are). The backslash is
// the only separator.
//
// What this offers (pure: no file system access):
//   DosPath, dosPathText               a directory below C:\ and its text, "C:\A\B\"
//   kStartupDirectory                  "C:\"
//   driveError                         0 for C:, 102 for another drive, 60 for no letter
//   changeDirectory                    the directory a typed directory text names
// Finding the host entries behind a DosPath is host_directory.h's part.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "files/host/dos_error.h"

namespace tivelka {

inline constexpr char kStartupDrive = 'C';
inline constexpr std::string_view kStartupDirectory = "C:\\";
// A directory's text must fit an 80-byte buffer with its terminator.
inline constexpr std::size_t kDosPathCapacity = 79;

struct DosPath {
  std::vector<std::string> names;  // the directories below C:\, valid 8.3 names, upper case

  bool isRoot() const { return names.empty(); }
  friend bool operator==(const DosPath&, const DosPath&) = default;
};

// "C:\" for the root, else "C:\" and the names each followed by a backslash.
std::string dosPathText(const DosPath& path);

// The answer to naming a drive: 0 for C (either case), the drive-not-ready device
// error (102) for any other letter A-Z, an invalid name (60) for anything else.
DosErrorCode driveError(char letter);

struct PathChange {
  DosErrorCode error = 0;  // 0, or the code to report; then `path` is the current one
  DosPath path;
};

// The directory that a directory text names, taken from `current`: "C:\X", "\X" and
// "C:\" from the root, "X\Y", "..", "." and "C:X" from the current directory, with
// or without a final backslash ("" and "C:" are the current directory). Refused:
// "/", control bytes, a colon anywhere but after a leading letter, empty names and
// names that are not valid 8.3 are an invalid name (60); another drive is 102; ".."
// above C:\ and a path longer than 79 characters are a missing directory (3). Names
// come out in upper case. Whether the directories exist is not asked here.
PathChange changeDirectory(const DosPath& current, std::string_view text);

}  // namespace tivelka

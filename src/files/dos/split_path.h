#pragma once
// Splitting a typed DOS path (code page 866) into its drive, directory part and last
// component, as the file dialogs read what is typed into their name field.

#include <string>
#include <string_view>

namespace tivelka {

enum class SplitError : int {
  none = 0,
  badDrive = 1,          // a colon not after exactly one letter A-Z (either case)
  badAfterDrive = 2,     // something other than a backslash or the end after "X:"
};

struct PathParts {
  SplitError errorCode = SplitError::none;
  int drive = 0;          // 0 none, 1 A, 2 B, 3 C...
  std::string directory;  // with the drive as typed ("C:\SUB"), without a final backslash
  std::string name;       // the last component
  bool sawBackslash = false;
  bool hasName = false;
  bool hasWildcard = false;  // * or ?
  bool hasDot = false;
};

// "C:\VROK\SOURCE\" gives drive 3 and the directory C:\VROK\SOURCE; "SUB\*.ZKS" the
// directory SUB and the name *.ZKS; "C:\" the directory C:\. A directory part that is
// a backslash alone stays "\", the root of the drive.
PathParts splitPath(std::string_view text);

}  // namespace tivelka

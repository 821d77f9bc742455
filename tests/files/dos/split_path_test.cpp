/*
 * One table drives splitPath over DOS path texts and checks the drive, directory, name and flags
 * it returns. The last backslash separates directory from name, and a root keeps its backslash
 * while other directories lose theirs. Whether a name is valid is not judged at this stage: "A B"
 * and "X/Y" come through as names.
 */
#include "files/dos/split_path.h"

#include <gtest/gtest.h>

namespace tivelka {
namespace {

TEST(SplitPath, DriveDirectoryNameAndFlags) {
  struct Case {
    const char* text;
    // A colon must follow exactly one Latin letter, or the drive is bad; after the colon must come
    // a backslash or the end of the text.
    SplitError error;
    // Counted from 1 for A in either case, so "z:" gives 26; 0 means that no drive was found.
    int drive;
    const char* directory;
    const char* name;  // nullptr: no name part
    bool backslash, wildcard, dot;
  } const cases[] = {
      {"", SplitError::none, 0, "", nullptr, false, false, false},
      {"NAME", SplitError::none, 0, "", "NAME", false, false, false},
      {"PROG.ZKS", SplitError::none, 0, "", "PROG.ZKS", false, false, true},
      {"*.ZKS", SplitError::none, 0, "", "*.ZKS", false, true, true},
      {"A?C", SplitError::none, 0, "", "A?C", false, true, false},
      {"SUB\\*.ZKS", SplitError::none, 0, "SUB", "*.ZKS", true, true, true},
      {"SUB\\", SplitError::none, 0, "SUB", nullptr, true, false, false},
      {"A\\B\\C", SplitError::none, 0, "A\\B", "C", true, false, false},
      {"..\\..", SplitError::none, 0, "..", "..", true, false, true},
      {"C:\\VROK\\SOURCE\\", SplitError::none, 3, "C:\\VROK\\SOURCE", nullptr, true, false, false},
      {"C:\\VROK\\SOURCE", SplitError::none, 3, "C:\\VROK", "SOURCE", true, false, false},
      {"C:\\", SplitError::none, 3, "C:\\", nullptr, false, false, false},
      {"c:\\x.zks", SplitError::none, 3, "c:\\", "x.zks", false, false, true},
      {"C:\\\\", SplitError::none, 3, "C:\\", nullptr, true, false, false},
      {"A:", SplitError::none, 1, "", nullptr, false, false, false},
      {"z:", SplitError::none, 26, "", nullptr, false, false, false},
      // A backslash alone is the root of the drive.
      {"\\", SplitError::none, 0, "\\", nullptr, true, false, false},
      {"\\*.ZKS", SplitError::none, 0, "\\", "*.ZKS", true, true, true},
      {"AB:", SplitError::badDrive, 0, "", nullptr, false, false, false},
      {":", SplitError::badDrive, 0, "", nullptr, false, false, false},
      {"1:", SplitError::badDrive, 0, "", nullptr, false, false, false},
      {"\x80:", SplitError::badDrive, 0, "", nullptr, false, false, false},  // Cyrillic А
      {"C:X", SplitError::badAfterDrive, 3, "", nullptr, false, false, false},
      {"SUB\\C:\\X", SplitError::badAfterDrive, 3, "SUB\\", nullptr, true, false, false},
      {"A B", SplitError::none, 0, "", "A B", false, false, false},
      {"X/Y", SplitError::none, 0, "", "X/Y", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const PathParts parts = splitPath(c.text);
    EXPECT_EQ(parts.errorCode, c.error);
    EXPECT_EQ(parts.drive, c.drive);
    // After an error only the code and the drive are compared; "C:X" still reports drive 3.
    if (c.error != SplitError::none) continue;
    EXPECT_EQ(parts.directory, c.directory);
    EXPECT_EQ(parts.hasName, c.name != nullptr);
    // A missing name must come back empty, and a null pointer could not be compared with it as a
    // string.
    EXPECT_EQ(parts.name, c.name ? c.name : "");
    EXPECT_EQ(parts.sawBackslash, c.backslash);
    EXPECT_EQ(parts.hasWildcard, c.wildcard);
    EXPECT_EQ(parts.hasDot, c.dot);
  }
}

}  // namespace
}  // namespace tivelka

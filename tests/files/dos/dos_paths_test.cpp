/*
 * Checks DOS paths as text: how they are written, which drive letters exist, and where
 * changeDirectory leads from a current directory. It gets only that directory and the typed text,
 * so its result does not tell whether the directory exists on the host.
 */
#include "files/dos/dos_paths.h"

#include <gtest/gtest.h>

#include "base/cp866.h"

namespace tivelka {
namespace {

DosPath pathOf(std::vector<std::string> names) { return DosPath{std::move(names)}; }

TEST(DosPaths, TheTextOfAPathEndsInABackslash) {
  EXPECT_EQ(dosPathText({}), "C:\\");
  EXPECT_EQ(dosPathText(pathOf({"VROK", "SOURCE"})), "C:\\VROK\\SOURCE\\");
}

// 102 is for the letter of another drive, 60 for what is no letter. '@' and '[' are the neighbours
// of 'A' and 'Z' in ASCII, so they test the ends of the range.
TEST(DosPaths, OnlyDriveCIsThere) {
  for (char letter : {'C', 'c'}) EXPECT_EQ(driveError(letter), 0) << letter;
  for (char letter : {'A', 'b', 'D', 'Z', 'z'}) EXPECT_EQ(driveError(letter), 102) << letter;
  for (char letter : {'1', '@', '[', ':', '\\', '\x80'}) EXPECT_EQ(driveError(letter), 60) << letter;
}

TEST(DosPaths, ADirectoryTextNamesADirectoryBelowC) {
  const DosPath current = pathOf({"VROK", "SOURCE"});
  struct Case {
    std::string_view text;
    DosErrorCode error;
    DosPath path;
  } cases[] = {
      {"", 0, current},
      {".", 0, current},
      {"C:", 0, current},
      {"c:\\", 0, {}},
      {"\\", 0, {}},
      {"C:\\VROK\\CODE\\", 0, pathOf({"VROK", "CODE"})},
      {"C:\\vrok\\code", 0, pathOf({"VROK", "CODE"})},
      {"\\TMP", 0, pathOf({"TMP"})},
      {"sub", 0, pathOf({"VROK", "SOURCE", "SUB"})},
      {"SUB\\DEEPER\\", 0, pathOf({"VROK", "SOURCE", "SUB", "DEEPER"})},
      {"C:SUB", 0, pathOf({"VROK", "SOURCE", "SUB"})},
      {"..", 0, pathOf({"VROK"})},
      {"..\\..", 0, {}},
      {"..\\..\\..", 3, current},
      {"\\..", 3, current},
      {".\\..\\CODE", 0, pathOf({"VROK", "CODE"})},
      {"ПАПКА"_cp866, 0, pathOf({"VROK", "SOURCE", std::string("ПАПКА"_cp866)})},
      {"папка"_cp866, 0, pathOf({"VROK", "SOURCE", std::string("ПАПКА"_cp866)})},
      {"A:\\", 102, current},
      {"d:", 102, current},
      {"1:\\", 60, current},
      {"AB:\\", 60, current},
      {":", 60, current},
      {"C:\\A:B", 60, current},
      {"X/Y", 60, current},
      {"C:/", 60, current},
      {"A\tB", 60, current},
      {"A B", 60, current},
      {"A.B.C", 60, current},
      {"TOOLONGNAME", 60, current},
      {"A\\\\B", 60, current},
      {"\\\\", 60, current},
      {"A\\\\", 60, current},
      {"*.ZKS", 60, current},
      {"...", 60, current},
  };
  // On an error the path must still be the current one. "C:SUB" starts from the current directory,
  // as only a backslash leads to the root. The third ".." from two levels deep would leave the
  // root, which is error 3, while malformed text is 60. One closing backslash is accepted, two are
  // not.
  for (const Case& c : cases) {
    PathChange change = changeDirectory(current, c.text);
    EXPECT_EQ(change.error, c.error) << c.text;
    EXPECT_EQ(change.path, c.path) << c.text;
  }
}

TEST(DosPaths, APathOfMoreThanSeventyNineCharactersIsNotEntered) {
  DosPath deep = pathOf({"ABCDEFGH", "ABCDEFGH", "ABCDEFGH", "ABCDEFGH", "ABCDEFGH", "ABCDEFGH",
                         "ABCDEFGH", "ABCDEFGH"});
  // Three characters of "C:\" and eight names of 8 + 1 make 75. "ABC" adds 4 with its closing
  // backslash, which counts towards the 79.
  ASSERT_EQ(dosPathText(deep).size(), 75u);
  EXPECT_EQ(changeDirectory(deep, "ABC").error, 0);   // 79 characters
  EXPECT_EQ(changeDirectory(deep, "ABCD").error, 3);  // 80
  EXPECT_EQ(changeDirectory(deep, "ABCD").path, deep);
  // Only the resulting path is measured: 75 - 9 + 5 = 71.
  EXPECT_EQ(changeDirectory(deep, "..\\ABCD").error, 0);
}

}  // namespace
}  // namespace tivelka

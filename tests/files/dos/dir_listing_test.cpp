#include "files/dos/dir_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace tivelka {
namespace {

DirEntry file(std::string name) {
  DirEntry entry;
  entry.name = std::move(name);
  return entry;
}
DirEntry directory(std::string name) {
  DirEntry entry = file(std::move(name));
  entry.attribute = kDosAttributeDirectory;
  return entry;
}

std::vector<std::string> namesOf(const DirListing& listing) {
  std::vector<std::string> names;
  for (const DirEntry& entry : listing.entries) names.push_back(entry.name);
  return names;
}

TEST(DirListing, FilesFirstThenDirectoriesEachByUnsignedBytes) {
  const std::string cyrillicA = "\x80";  // А, above every Latin letter
  const DirListing listing =
      makeDirListing({file("B.ZKS"), file(cyrillicA + ".ZKS"), file("A.ZKS"), file("AB.ZKS"),
                      file("A"), file("_.ZKS"), file("1.ZKS")},
                     {directory("ZETA"), directory(".."), directory("!X"), directory("ALPHA")});
  const std::vector<std::string> expected = {"1.ZKS", "A",  "A.ZKS", "AB.ZKS", "B.ZKS",
                                             "_.ZKS", cyrillicA + ".ZKS", "!X",   "..",
                                             "ALPHA", "ZETA"};
  EXPECT_EQ(namesOf(listing), expected);
}

TEST(DirListing, TheCapKeepsEveryDirectoryAndTheFirstFilesInOrder) {
  struct Case {
    std::size_t files;
    std::size_t directories;  // ".." and D00000...
    std::size_t keptFiles;
    std::size_t keptDirectories;
  } const cases[] = {
      {985, 0, 985, 0},
      {986, 0, 985, 0},
      {10000, 1, 984, 1},
      {10000, 40, 945, 40},
      {3, 2000, 0, 985},  // more directories than room: ".." and the first of the others
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.files) + " " + std::to_string(c.directories));
    std::vector<DirEntry> files;
    // Added in reverse order, so that keeping the first ones found would keep the last.
    for (std::size_t i = c.files; i-- > 0;) files.push_back(file("F" + std::to_string(100000 + i)));
    std::vector<DirEntry> directories;
    for (std::size_t i = c.directories; i-- > 1;)
      directories.push_back(directory("D" + std::to_string(100000 + i)));
    if (c.directories > 0) directories.push_back(directory(".."));
    const DirListing listing = makeDirListing(std::move(files), std::move(directories));
    ASSERT_EQ(listing.entries.size(), c.keptFiles + c.keptDirectories);
    for (std::size_t i = 0; i < c.keptFiles; ++i)
      ASSERT_EQ(listing.entries[i].name, "F" + std::to_string(100000 + i));
    if (c.keptDirectories == 0) continue;
    EXPECT_EQ(listing.entries[c.keptFiles].name, "..");
    for (std::size_t i = 1; i < c.keptDirectories; ++i)
      ASSERT_EQ(listing.entries[c.keptFiles + i].name, "D" + std::to_string(100000 + i));
  }
}

}  // namespace
}  // namespace tivelka

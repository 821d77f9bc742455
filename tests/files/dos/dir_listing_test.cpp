/*
 * Compares readDirListing with a plain listing that asks the status of every name, then checks the
 * order and the cap of makeDirListing on entries made by hand. Both sides of the comparison end in
 * makeDirListing, so it shows only that the right entries reach it; the two later tests check what
 * it does with them. The comparison runs on one real temporary directory, through a file system
 * that tells the kinds of entries and through one that does not.
 */
#include "files/dos/dir_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/dos/dos_names.h"
#include "files/dos/host_directory.h"
#include "support/faulty_file_system.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

// Sets the name alone and leaves every other field at its default, which is enough for tests that
// look at order and count.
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

// Names in listing order, so that comparing two results compares their order too.
std::vector<std::string> namesOf(const DirListing& listing) {
  std::vector<std::string> names;
  for (const DirEntry& entry : listing.entries) names.push_back(entry.name);
  return names;
}

// The listing by the plain way: every name of the directory, its status, then the
// pattern. What the listing of readDirListing must equal.
DirListing plainListing(const std::string& root, const DosPath& directory,
                        std::string_view pattern) {
  // Always the real file system, even when the listing under test reads through another one, so
  // both runs are held to the same expected result.
  PosixFileSystem files;
  const std::string hostPath = hostDirectoryOf(files, root, directory).hostPath;
  std::vector<std::string> hostNames;
  EXPECT_EQ(files.list(hostPath, hostNames), 0);
  std::vector<DirEntry> found, subdirectories;
  auto add = [&](std::string name, std::string hostName, bool wanted) {
    FileStatus status;
    // An entry whose status cannot be read is left out and does not fail the listing. The same
    // goes for one without a DOS attribute, such as a FIFO.
    if (files.status(joinHostPath(hostPath, hostName), true, status) != 0) return;
    const std::optional<std::uint8_t> attribute = dosAttributeOf(status);
    if (!attribute) return;
    const bool isDirectory = *attribute == kDosAttributeDirectory;
    // The pattern filters files only: a directory is listed whatever the pattern says.
    if (!isDirectory && !(wanted && matchesDosPattern(name, pattern))) return;
    const DosStamp stamp = dosStampOfModification(status.modifiedSeconds);
    (isDirectory ? subdirectories : found)
        .push_back({*attribute, stamp.time, stamp.date, status.size, name, hostName});
  };
  // ".." is no valid DOS name, so listedNames would never give it; it is added by hand, and only
  // below the root. With `wanted` false it can enter as a directory but never as a file.
  if (!directory.isRoot()) add("..", "..", false);
  // Host names that share a DOS name are cut to one before any status is read. The file NAME.ZKS
  // therefore hides the directory name.zks altogether, although directories are otherwise always
  // listed.
  for (ListedName& entry : listedNames(hostNames)) add(entry.dosName, entry.hostName, true);
  return makeDirListing(std::move(found), std::move(subdirectories));
}

// The names are compared first, and a mismatch returns from this function, so the loop can index
// both listings up to the same size. The return does not end the calling test, which goes on with
// its next combination.
void expectSameListing(const DirListing& shown, const DirListing& plain, const std::string& what) {
  ASSERT_EQ(namesOf(shown), namesOf(plain)) << what;
  for (std::size_t i = 0; i < plain.entries.size(); ++i) {
    const DirEntry& a = shown.entries[i];
    const DirEntry& b = plain.entries[i];
    EXPECT_EQ(a.hostName, b.hostName) << what << ", " << b.name;
    EXPECT_EQ(a.attribute, b.attribute) << what << ", " << b.name;
    EXPECT_EQ(a.size, b.size) << what << ", " << b.name;
    EXPECT_EQ(a.date, b.date) << what << ", " << b.name;
    EXPECT_EQ(a.time, b.time) << what << ", " << b.name;
  }
}

// Files, directories, links of every sort, a FIFO, names that are no DOS names and
// host names that share a DOS name, below C:\ and in a subdirectory; read with the
// kinds the directory tells and with none told (every entry's status asked).
TEST(ReadDirListing, ListsWhatThePlainWayOfStatusForEveryNameLists) {
  test::TemporaryDirectory dir;
  namespace fs = std::filesystem;
  // A length no other file here has, so a size taken from the wrong entry shows up.
  dir.put("PROG.ZKS", std::string(1234, 'p'));
  dir.put("alpha.zks", "alpha");
  dir.put("NOTES.TXT", "notes");
  dir.put(".hidden.zks", "");
  dir.put("long name.zks", "");
  // Two host names for TWICE.ZKS: the upper-case spelling must win. The next pair has no such
  // spelling, so the smaller by bytes wins: "Mixed.zks", as M (0x4D) comes before m (0x6D).
  dir.put("twice.zks", "lower");
  dir.put("TWICE.ZKS", "upper, the exact spelling");
  dir.put("Mixed.zks", "mixed");
  dir.put("mixed.ZKS", "mixed too");
  dir.put("READONLY.ZKS", "");
  ::chmod(dir.path("READONLY.ZKS").c_str(), 0444);
  fs::create_directory(dir.path("SUB"));
  dir.put("SUB/INNER.ZKS", "inner");
  fs::create_directory(dir.path("SUB/DEEPER.ZKS"));
  fs::create_directory(dir.path("data"));
  fs::create_directory(dir.path("name.zks"));  // a directory that the pattern matches
  dir.put("NAME.ZKS", "a file of the exact spelling beside it");
  fs::create_symlink("PROG.ZKS", dir.path("TOPROG.ZKS"));
  fs::create_symlink("SUB", dir.path("TOSUB"));
  fs::create_symlink("NOWHERE", dir.path("DANGLING.ZKS"));
  fs::create_symlink("LOOP.ZKS", dir.path("LOOP.ZKS"));
  ::mkfifo(dir.path("PIPE.ZKS").c_str(), 0644);  // where the file system has FIFOs
  // 7 and 1100 have no common factor, so i * 7 % 1100 takes each value from 0 to 1099 once, in
  // mixed order: i = 1 makes F10007 and i = 158 makes F10006. The files outnumber the 985 entries
  // a listing holds, so the cap must keep the same ones whatever order the directory is read in.
  for (int i = 0; i < 1100; ++i) dir.put("SUB/F" + std::to_string(10000 + i * 7 % 1100) + ".ZKS", "");

  PosixFileSystem posix;
  test::FaultyFileSystem untold{};  // tells no kinds: every entry's status is read
  const DosPath sub = [] {
    DosPath path;
    path.names.push_back("SUB");
    return path;
  }();
  // The casts give both pointers the one type that the braced list needs.
  for (FileSystem* files : {static_cast<FileSystem*>(&posix), static_cast<FileSystem*>(&untold)})
    for (const DosPath& directory : {DosPath{}, sub})
      for (const char* pattern : {"*.ZKS", "*.*", "*", "P*.Z?S", "*.TXT", "F1000?.*", "A"}) {
        const std::string what = std::string(files == &posix ? "kinds told" : "no kinds") +
                                 (directory.isRoot() ? ", C:\\" : ", SUB") + ", " + pattern;
        DirListing listing;
        ASSERT_EQ(readDirListing(*files, dir.root().string(), directory, pattern, listing), 0)
            << what;
        expectSameListing(listing, plainListing(dir.root().string(), directory, pattern), what);
      }
}

TEST(DirListing, FilesFirstThenDirectoriesEachByUnsignedBytes) {
  const std::string cyrillicA = "\x80";  // А, above every Latin letter
  // 0x80 would be negative as a signed char and sort before "1"; as an unsigned byte it comes
  // last. "A.ZKS" precedes "AB.ZKS" because the dot (0x2E) is below B (0x42). ".." gets no special
  // place: "!X" starts with 0x21 and goes before it.
  const DirListing listing =
      makeDirListing({file("B.ZKS"), file(cyrillicA + ".ZKS"), file("A.ZKS"), file("AB.ZKS"),
                      file("A"), file("_.ZKS"), file("1.ZKS")},
                     {directory("ZETA"), directory(".."), directory("!X"), directory("ALPHA")});
  const std::vector<std::string> expected = {"1.ZKS", "A",  "A.ZKS", "AB.ZKS", "B.ZKS",
                                             "_.ZKS", cyrillicA + ".ZKS", "!X",   "..",
                                             "ALPHA", "ZETA"};
  EXPECT_EQ(namesOf(listing), expected);
}

// A listing holds 985 entries at most. Directories take their places first and files get the rest:
// with 40 directories, 985 - 40 = 945 files stay.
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
    // Stops at 1 because ".." takes the place of number 0: for 40 directories this adds D100039
    // down to D100001, and ".." makes the fortieth. Starting from 100000 keeps all numbers six
    // digits long, so order by bytes is order by number.
    for (std::size_t i = c.directories; i-- > 1;)
      directories.push_back(directory("D" + std::to_string(100000 + i)));
    if (c.directories > 0) directories.push_back(directory(".."));
    const DirListing listing = makeDirListing(std::move(files), std::move(directories));
    ASSERT_EQ(listing.entries.size(), c.keptFiles + c.keptDirectories);
    for (std::size_t i = 0; i < c.keptFiles; ++i)
      ASSERT_EQ(listing.entries[i].name, "F" + std::to_string(100000 + i));
    // Without directories the index keptFiles would be one past the last entry.
    if (c.keptDirectories == 0) continue;
    EXPECT_EQ(listing.entries[c.keptFiles].name, "..");
    for (std::size_t i = 1; i < c.keptDirectories; ++i)
      ASSERT_EQ(listing.entries[c.keptFiles + i].name, "D" + std::to_string(100000 + i));
  }
}

}  // namespace
}  // namespace tivelka

/*
 * Checks how DOS names are matched without regard to case against the entries of a host directory,
 * and which DOS code comes out when nothing fits. One fixture tree holds directories, links, a
 * FIFO and files. hostDirectoryOf walks it from the root name by name, while hostFileOf looks up a
 * single name in one directory.
 */
#include "files/dos/host_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "base/cp866.h"
#include "support/browser_build.h"
#include "support/faulty_file_system.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

namespace fs = std::filesystem;

using test::Fault;
using test::FaultyFileSystem;

class HostDirectoryTest : public ::testing::Test {
 protected:
  HostDirectoryTest() {
    fs::create_directories(dir.root() / "Vrok" / "source");
    fs::create_directories(dir.root() / "Папка");
    fs::create_directory_symlink("Vrok", dir.root() / "linked");
    fs::create_symlink("nowhere", dir.root() / "dangling");
    // On a case-sensitive file system these are two files sharing one DOS name, so a lookup has to
    // choose; the tests expect PROG.ZKS even for "prog.zks".
    dir.put("prog.zks", "x");
    dir.put("PROG.ZKS", "y");
    dir.put("other.zkb", "z");
    ::mkfifo(dir.path("pipe").c_str(), 0600);
  }
  std::string root() const { return dir.root().string(); }

  test::TemporaryDirectory dir;
  PosixFileSystem files;
};

TEST_F(HostDirectoryTest, EachNameOfAPathIsLookedUpInItsDirectory) {
  // A link to a directory is followed but keeps its own name in the result: LINKED gives
  // /linked/source, not /Vrok/source. A missing name and an entry that is no directory both give
  // 3.
  struct Case {
    std::vector<std::string> names;
    DosErrorCode error;
    std::string host;  // below the root
  } cases[] = {
      {{}, 0, ""},
      {{"VROK", "SOURCE"}, 0, "/Vrok/source"},
      {{"LINKED", "SOURCE"}, 0, "/linked/source"},
      {{std::string("ПАПКА"_cp866)}, 0, "/Папка"},
      {{"VROK", "CODE"}, 3, ""},
      {{"PROG.ZKS"}, 3, ""},  // a file
      {{"DANGLING"}, 3, ""},
      {{"PIPE"}, 3, ""},
  };
  for (const Case& c : cases) {
    HostDirectory found = hostDirectoryOf(files, root(), DosPath{c.names});
    EXPECT_EQ(found.error, c.error) << c.host;
    if (c.error == 0) {
      EXPECT_EQ(found.hostPath, root() + c.host);
    }
  }
  // A failing file call is reported by its own code, 5 for EACCES, and not taken for a missing
  // directory.
  FaultyFileSystem unreadable({Fault{1, EACCES}});
  EXPECT_EQ(hostDirectoryOf(unreadable, root(), DosPath{{"VROK"}}).error, 5);
}

TEST_F(HostDirectoryTest, ANameFindsTheListedEntryOrNamesANewFile) {
  SKIP_WHERE_THE_BROWSER_BUILD_CANNOT("needs FIFOs");
  // No error and no kind means the name is free, and the path then uses the upper-cased name. A
  // dangling link gives 5 instead, since creating a file through it would make the link's target.
  struct Case {
    std::string_view name;
    DosErrorCode error;
    std::string host;
    std::optional<FileKind> kind;
  } cases[] = {
      {"prog.zks", 0, "PROG.ZKS", FileKind::regular},
      {"Other.ZKB", 0, "other.zkb", FileKind::regular},
      {"vrok", 0, "Vrok", FileKind::directory},
      {"PIPE", 0, "pipe", FileKind::fifo},
      {"new.zks", 0, "NEW.ZKS", std::nullopt},
      {"новый.зкс"_cp866, 0, "НОВЫЙ.ЗКС", std::nullopt},
      {"DANGLING", 5, "", std::nullopt},
  };
  for (const Case& c : cases) {
    HostFile file = hostFileOf(files, root(), c.name);
    EXPECT_EQ(file.error, c.error) << c.name;
    if (c.error != 0) continue;
    EXPECT_EQ(file.hostPath, root() + "/" + c.host) << c.name;
    EXPECT_EQ(file.status.has_value(), c.kind.has_value()) << c.name;
    // The guard keeps a mismatch already reported above from reading an empty optional.
    if (file.status && c.kind) {
      EXPECT_EQ(file.status->kind, *c.kind) << c.name;
    }
  }
}

TEST_F(HostDirectoryTest, AnInvalidNameIsRefusedBeforeAnyFileCall) {
  for (std::string_view name : {"A.B.C", "A B", "X/Y", "..", "TOOLONGNAME.ZKS", "", "A\x01"}) {
    // The fault waits for the first file call, so its not being injected proves the name was
    // refused before the directory was touched.
    FaultyFileSystem watched({Fault{1, EIO}});
    EXPECT_EQ(hostFileOf(watched, root(), name).error, 60) << name;
    EXPECT_FALSE(watched.injected(0)) << name;
  }
  FaultyFileSystem unreadable({Fault{1, EIO}});
  EXPECT_EQ(hostFileOf(unreadable, root(), "PROG.ZKS").error, 111);
}

}  // namespace
}  // namespace tivelka

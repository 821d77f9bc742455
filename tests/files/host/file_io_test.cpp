/*
 * Checks whole-file reads and writes on real files, with faults injected at chosen file
 * operations. A write prepares its bytes in a temporary file that then takes the target's place;
 * where the directory refuses new files, ordinary output is written in place instead, while a save
 * is refused. Several tests raise the number of the failing operation until the fault no longer
 * fires, so each operation fails once without the test knowing how many there are. After writes
 * they look for leftover temporary files and compare the old contents.
 */
#include "files/host/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>

#include "files/formats/memory_image.h"
#include "platform/emergency_cleanup.h"
#include "support/browser_build.h"
#include "support/faulty_file_system.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

namespace fs = std::filesystem;

using test::contentOf;
using test::Fault;
using test::FaultyFileSystem;

constexpr DosErrorCode kWritten = -1;  // in a table: the write succeeds
// Longer than the new contents, so an overwrite that forgets to shorten the file leaves a tail and
// fails the comparison.
const std::string kOld = "old contents, longer than the new";
// The zero byte catches code that treats contents as a C string, and it is why the length must be
// given.
const std::string kNew("new\0bytes", 9);

bool isFifo(const std::string& path) { return fs::status(path).type() == fs::file_type::fifo; }

// Names in `directory` (and below) that a temporary file of the writer would have.
std::vector<std::string> temporaryFiles(const std::string& directory) {
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory))
    if (entry.path().filename().string().starts_with(".tv")) found.push_back(entry.path());
  return found;
}

class FileIoTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.path(name); }
  std::string put(const std::string& name, const std::string& bytes) const {
    return dir_.put(name, bytes);
  }

  PosixFileSystem files_;
  test::TemporaryDirectory dir_;
};

TEST_F(FileIoTest, ReadsAtMostOneByteBeyondTheLimit) {
  SKIP_WHERE_THE_BROWSER_BUILD_CANNOT("needs files past 4 GiB");
  put("a", std::string(100, 'x'));
  EXPECT_EQ(readWholeFile(files_, path("a"), 100).bytes.size(), 100u);
  EXPECT_EQ(readWholeFile(files_, path("a"), 99).bytes.size(), 100u);
  EXPECT_EQ(readWholeFile(files_, path("a"), 10).bytes.size(), 11u);
  EXPECT_TRUE(readWholeFile(files_, path("a"), 10).result.ok);
  // A size past 32 bits is not taken for its low bits.
  std::string sparse = put("sparse", "");
  fs::resize_file(sparse, (std::uintmax_t(1) << 32) + 512);
  // Cut to 32 bits the size would be 512 and seem to fit the limit. Getting 513 bytes shows the
  // excess was noticed without reading 4 GiB.
  EXPECT_EQ(readWholeFile(files_, sparse, 512).bytes.size(), 513u);
  put("empty", "");
  FileContents empty = readWholeFile(files_, path("empty"), 10);
  // An empty file and a failed read both give no bytes; only the result tells them apart.
  EXPECT_TRUE(empty.result.ok);
  EXPECT_EQ(empty.bytes, "");
}

TEST_F(FileIoTest, ReadsRegularFilesOnlyAndNeverWaits) {
  SKIP_WHERE_THE_BROWSER_BUILD_CANNOT("needs FIFOs and devices");
  put("file", "x");
  fs::create_directory(path("directory"));
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  fs::create_symlink("fifo", path("link-to-fifo"));
  fs::create_symlink("missing", path("dangling"));
  // An errorNumber of 0 marks files refused for their kind, with no failed call behind it. The
  // FIFOs have no writer, so an ordinary blocking open would hang the test. ENOENT appears with
  // two codes, depending on whether the directory exists.
  struct Case {
    std::string path;
    DosErrorCode error;
    int errorNumber;
  } cases[] = {
      {path("missing"), kErrorFileNotFound, ENOENT},
      {path("dangling"), kErrorFileNotFound, ENOENT},
      {path("missing/file"), kErrorPathNotFound, ENOENT},
      {path("file/below"), kErrorPathNotFound, ENOTDIR},
      {path("directory"), kErrorAccessDenied, EISDIR},
      {path("fifo"), kErrorAccessDenied, 0},
      {path("link-to-fifo"), kErrorAccessDenied, 0},
      {"/dev/null", kErrorAccessDenied, 0},
      {path(std::string(256, 'n')), kErrorBadFileName, ENAMETOOLONG},
  };
  for (const Case& c : cases) {
    FileContents contents = readWholeFile(files_, c.path, 10);
    EXPECT_FALSE(contents.result.ok) << c.path;
    EXPECT_EQ(contents.result.error, c.error) << c.path;
    EXPECT_EQ(contents.result.errorNumber, c.errorNumber) << c.path;
    EXPECT_EQ(contents.bytes, "") << c.path;
  }
}

TEST_F(FileIoTest, ReadFailuresOfEachOperationGiveNoBytes) {
  put("file", std::string(200000, 'x'));
  // Here n is the operation that fails. The loop ends at the first n beyond the last operation,
  // where the fault is not injected and the read must succeed.
  for (std::size_t n = 1;; ++n) {
    FaultyFileSystem faulty({Fault{n, EIO}});
    FileContents contents = readWholeFile(faulty, path("file"), 300000);
    if (!faulty.injected(0)) {
      EXPECT_TRUE(contents.result.ok);
      EXPECT_EQ(contents.bytes.size(), 200000u);
      EXPECT_GT(n, 4u);  // status, open, status, read..., close
      break;
    }
    EXPECT_FALSE(contents.result.ok) << n;
    EXPECT_EQ(contents.result.error, kErrorReadFault) << n;
    // Bytes already read are dropped on failure, so a caller cannot mistake a partial file for a
    // whole one.
    EXPECT_EQ(contents.bytes, "") << n;
  }
}

// Every kind of target, as the command line's output and as a save of the screens.
TEST_F(FileIoTest, EachKindOfTargetIsWrittenReplacedOrRefusedAsItShouldBe) {
  SKIP_WHERE_THE_BROWSER_BUILD_CANNOT("needs FIFOs and devices");
  struct Case {
    const char* name;
    Fault fault;  // of the file system the write goes through
    // Makes the target in `base` (an empty directory) and answers its path; an empty
    // answer skips the case where the machine cannot make it.
    std::function<std::string(const std::string& base)> prepare;
    DosErrorCode asOutput;  // kWritten or the error
    DosErrorCode asSave;
    // What must hold afterwards, given whether the write succeeded.
    std::function<void(const std::string& base, bool written)> check;
  };
  auto old = [](const std::string& base, const std::string& name) {
    test::writeFile(base + "/" + name, kOld);
    return base + "/" + name;
  };
  // Compares the whole contents, so a mixture of old and new bytes fails either way.
  auto holds = [](const std::string& file, bool written) {
    EXPECT_EQ(contentOf(file), written ? kNew : kOld) << file;
  };
  // The rows capture `old` and `holds` by reference, so both must be declared first and outlive
  // the table. In the long-name rows, 255 characters is the usual limit for one name: 256 must
  // fail, while a 255-character target must still be replaceable, which rules out a temporary name
  // made by adding to the target's.
  const Case cases[] = {
      {"regular file", {},
       [&](const std::string& b) {
         // The mode becomes 0640, which differs from the usual 0644 of a new file, so the check
         // shows that the replacement takes over the old mode.
         std::string file = old(b, "out");
         ::chmod(file.c_str(), 0640);
         return file;
       },
       kWritten, kWritten,
       [&](const std::string& b, bool) {
         holds(b + "/out", true);
         EXPECT_EQ(fs::status(b + "/out").permissions() & fs::perms::all,
                   fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
       }},
      {"new file", {}, [](const std::string& b) { return b + "/out"; }, kWritten, kWritten,
       [&](const std::string& b, bool) { holds(b + "/out", true); }},
      {"link to a regular file", {},
       [&](const std::string& b) {
         old(b, "real");
         fs::create_symlink("real", b + "/out");
         return b + "/out";
       },
       kWritten, kWritten,
       [&](const std::string& b, bool) {
         holds(b + "/real", true);
         EXPECT_TRUE(fs::is_symlink(b + "/out"));
       }},
      {"dangling link through a second link", {},
       [](const std::string& b) {
         // The second link is relative to its own directory: "../real" seen from sub is `real` in
         // the base. Resolving it against the base or the working directory would miss that file.
         fs::create_directory(b + "/sub");
         fs::create_symlink("sub/second", b + "/out");
         fs::create_symlink("../real", b + "/sub/second");
         return b + "/out";
       },
       kWritten, kWritten,
       [&](const std::string& b, bool) {
         holds(b + "/real", true);
         EXPECT_TRUE(fs::is_symlink(b + "/out"));
         EXPECT_TRUE(fs::is_symlink(b + "/sub/second"));
       }},
      {"link to itself", {},
       [](const std::string& b) {
         // Following this link never ends, so both kinds of write are refused and the link stays
         // as it was.
         fs::create_symlink("out", b + "/out");
         return b + "/out";
       },
       kErrorAccessDenied, kErrorAccessDenied,
       [](const std::string& b, bool) { EXPECT_TRUE(fs::is_symlink(b + "/out")); }},
      {"FIFO without a reader", {},
       [](const std::string& b) {
         // Opening a FIFO for writing without waiting fails with ENXIO when nobody reads it.
         // Output reports that as a bad unit, while a save refuses the FIFO for its kind.
         return ::mkfifo((b + "/out").c_str(), 0600) == 0 ? b + "/out" : "";
       },
       kErrorBadUnit, kErrorAccessDenied,
       [](const std::string& b, bool) { EXPECT_TRUE(isFifo(b + "/out")); }},
      {"null device", {},
       [](const std::string& b) {
         // Making a device node needs privileges; where mknod fails, the empty answer skips the
         // case.
         return ::mknod((b + "/out").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? b + "/out" : "";
       },
       kWritten, kErrorAccessDenied,
       [](const std::string& b, bool) {
         // Replacing the name, as is done for regular files, would leave a regular file here, so
         // the type is checked.
         EXPECT_EQ(fs::status(b + "/out").type(), fs::file_type::character);
       }},
      {"full device", {}, [](const std::string&) { return std::string("/dev/full"); },
       kErrorDiskFull, kErrorAccessDenied,
       [](const std::string&, bool) {
         // This is the machine's own device, outside the base directory, so it must still be a
         // device afterwards. Writes to it fail with ENOSPC, hence the full disk for output.
         EXPECT_EQ(fs::status("/dev/full").type(), fs::file_type::character);
       }},
      {"hard link", {},
       [&](const std::string& b) {
         std::string file = old(b, "out");
         fs::create_hard_link(file, b + "/twin");
         return file;
       },
       kWritten, kWritten,
       [&](const std::string& b, bool) {
         holds(b + "/out", true);
         // The command line keeps the link; a save replaces only the name it was given.
         EXPECT_EQ(fs::hard_link_count(b + "/out"), fs::hard_link_count(b + "/twin"));
         // The count decides what the twin should hold: the new bytes if it still shares the file,
         // the old ones if only the given name was replaced.
         holds(b + "/twin", fs::hard_link_count(b + "/out") == 2);
       }},
      {"directory", {},
       [&](const std::string& b) {
         fs::create_directory(b + "/out");
         old(b, "out/inside");
         return b + "/out";
       },
       kErrorAccessDenied, kErrorAccessDenied,
       [&](const std::string& b, bool) { holds(b + "/out/inside", false); }},
      {"directory that takes no new file", Fault{1, EACCES, FileOperation::create},
       [&](const std::string& b) { return old(b, "out"); }, kWritten, kErrorAccessDenied,
       [&](const std::string& b, bool written) { holds(b + "/out", written); }},
      {"missing directory", {}, [](const std::string& b) { return b + "/missing/out"; },
       kErrorPathNotFound, kErrorPathNotFound,
       [](const std::string& b, bool) { EXPECT_FALSE(fs::exists(b + "/missing")); }},
      {"file where a directory should be", {},
       [&](const std::string& b) { return old(b, "file") + "/out"; }, kErrorPathNotFound,
       kErrorPathNotFound, [&](const std::string& b, bool) { holds(b + "/file", false); }},
      {"longest name", {}, [&](const std::string& b) { return old(b, std::string(255, 'n')); },
       kWritten, kWritten,
       [&](const std::string& b, bool) { holds(b + "/" + std::string(255, 'n'), true); }},
      {"longest new name", {}, [](const std::string& b) { return b + "/" + std::string(249, 'n'); },
       kWritten, kWritten,
       [&](const std::string& b, bool) { holds(b + "/" + std::string(249, 'n'), true); }},
      {"name too long", {}, [](const std::string& b) { return b + "/" + std::string(256, 'n'); },
       kErrorBadFileName, kErrorBadFileName, [](const std::string&, bool) {}},
  };
  for (const Case& c : cases) {
    for (WriteTarget target : {WriteTarget::anyOutput, WriteTarget::regularFileOnly}) {
      bool asOutput = target == WriteTarget::anyOutput;
      SCOPED_TRACE(std::string(c.name) + (asOutput ? ", as output" : ", as a save"));
      // The directory is named after the row's index and the kind of target, such as "3o" and
      // "3s", so each run starts with the empty one that prepare needs.
      std::string base = path(std::to_string(&c - cases) + (asOutput ? "o" : "s"));
      fs::create_directory(base);
      std::string file = c.prepare(base);
      if (file.empty()) {
        std::printf("[ SKIPPED  ] %s: cannot be made here\n", c.name);
        continue;
      }
      FaultyFileSystem faulty({c.fault});
      FileResult result = writeWholeFile(faulty, file, kNew, target);
      DosErrorCode expected = asOutput ? c.asOutput : c.asSave;
      // Success and failure are folded into one number, so a single comparison covers both.
      EXPECT_EQ(result.ok ? kWritten : result.error, expected);
      // Holds for the refused rows too: they fail before any old byte is touched.
      EXPECT_FALSE(result.oldFileMayBeDamaged);
      c.check(base, result.ok);
      EXPECT_EQ(temporaryFiles(base), std::vector<std::string>());
    }
  }
}

TEST_F(FileIoTest, ADirectoryTargetSaysSo) {
  fs::create_directory(path("out"));
  FileResult result = writeWholeFile(files_, path("out"), kNew, WriteTarget::anyOutput);
  // The DOS code for a directory is the general access error, so the errno is what tells a caller
  // the actual cause.
  EXPECT_EQ(result.errorNumber, EISDIR);
}

TEST_F(FileIoTest, AFifoWithAReaderGetsTheBytesAndStaysAFifo) {
  SKIP_WHERE_THE_BROWSER_BUILD_CANNOT("needs FIFOs");
  ASSERT_EQ(::mkfifo(path("out").c_str(), 0600), 0);
  // The reader has to be open before the write, or the write would fail for want of one.
  // O_NONBLOCK lets this open return although there is no writer yet.
  int reader = ::open(path("out").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  FileResult result = writeWholeFile(files_, path("out"), kNew, WriteTarget::anyOutput);
  char received[64];
  // Nine bytes fit into the pipe's buffer, so the write finishes before anything is read and one
  // thread is enough.
  ssize_t got = ::read(reader, received, sizeof received);
  ::close(reader);
  EXPECT_TRUE(result.ok);
  // A failed read gives -1, which must not be turned into a huge length.
  EXPECT_EQ(std::string(received, got > 0 ? std::size_t(got) : 0), kNew);
  EXPECT_TRUE(isFifo(path("out")));
}

// Each operation of a write fails in turn: the write either succeeds whole or fails
// with the old file as it was, and no temporary file is ever left behind.
TEST_F(FileIoTest, AWriteFailingAtAnyOperationLeavesTheOldFileAndNoTemporaryFile) {
  struct Case {
    const char* name;
    bool oldFile;
    bool throughLink;
    WriteTarget target;
  } cases[] = {
      {"replacing", true, false, WriteTarget::regularFileOnly},
      {"replacing as output", true, false, WriteTarget::anyOutput},
      {"replacing through a link", true, true, WriteTarget::regularFileOnly},
      {"creating", false, false, WriteTarget::regularFileOnly},
  };
  for (const Case& c : cases) {
    // Every operation with two error numbers, and each write cut short without one.
    for (Fault kind : {Fault{0, EIO}, Fault{0, ENOSPC}, Fault{0, 0, FileOperation::write}}) {
      // `kind` supplies the errno and the operation it is limited to; its 0 is only a placeholder
      // that n replaces below.
      for (std::size_t n = 1;; ++n) {
        SCOPED_TRACE(std::string(c.name) + ", operation " + std::to_string(n) + " fails with " +
                     std::to_string(kind.errorNumber));
        // The name leaves out the fault kind, so the next kind can make the same directory only
        // because remove_all below clears it, also in the last round.
        std::string base = path(std::to_string(&c - cases) + "_" + std::to_string(n));
        fs::create_directory(base);
        std::string file = base + "/out";
        // The old file is made as `real` and then either linked to or renamed to `out`, so that
        // the variable `real` names the file holding the bytes in both layouts.
        if (c.oldFile) test::writeFile(base + "/real", kOld);
        if (c.throughLink) fs::create_symlink("real", file);
        else if (c.oldFile) fs::rename(base + "/real", file);
        std::string real = c.throughLink ? base + "/real" : file;

        FaultyFileSystem faulty({Fault{n, kind.errorNumber, kind.only}});
        FileResult result = writeWholeFile(faulty, file, std::string(100000, 'n'), c.target);
        EXPECT_EQ(temporaryFiles(base), std::vector<std::string>());
        EXPECT_FALSE(result.oldFileMayBeDamaged);
        // A fault need not make the write fail, so success is not ruled out; what counts is that
        // the contents agree with the reported result.
        if (result.ok) {
          EXPECT_EQ(contentOf(real), std::string(100000, 'n'));
        } else if (c.oldFile) {
          EXPECT_EQ(contentOf(real), kOld);
        } else {
          EXPECT_FALSE(fs::exists(real));
        }
        EXPECT_EQ(fs::is_symlink(file), c.throughLink);
        fs::remove_all(base);
        if (!faulty.injected(0)) {
          EXPECT_TRUE(result.ok);
          // Guards against a loop that ends too early: at least one write must have been hit, or
          // at least five operations when the fault applies to any of them.
          EXPECT_GT(n, kind.only ? 1u : 5u);
          break;
        }
      }
    }
  }
}

// Written in place (a directory that takes no new file): a failure once the old bytes
// are being overwritten says that the file may be damaged.
TEST_F(FileIoTest, AWriteInPlaceThatFailsSaysTheOldFileMayBeDamaged) {
  for (std::size_t n = 1;; ++n) {
    SCOPED_TRACE("operation " + std::to_string(n));
    // The old contents are restored each round, because the previous one may have damaged them.
    std::string file = put("out", kOld);
    // The directory refuses the temporary file; then operation n fails.
    FaultyFileSystem faulty({Fault{1, EACCES, FileOperation::create}, Fault{n, EIO}});
    FileResult result = writeWholeFile(faulty, file, kNew, WriteTarget::anyOutput);
    EXPECT_EQ(temporaryFiles(dir_.root()), std::vector<std::string>());
    // Index 1 is the second fault; the first, the refused creation, is there only to force the
    // write in place.
    if (!faulty.injected(1)) {
      EXPECT_TRUE(result.ok);
      EXPECT_EQ(contentOf(file), kNew);
      break;
    }
    if (result.ok) {
      EXPECT_EQ(contentOf(file), kNew);
    } else {
      EXPECT_EQ(result.error, kErrorWriteFault);
      // The flag must match the facts: unset if the failure came before the old bytes changed, set
      // once they differ.
      EXPECT_EQ(result.oldFileMayBeDamaged, contentOf(file) != kOld);
    }
  }
}

// Root writes whatever the file modes say, so these run as an unprivileged user.
TEST_F(FileIoTest, FilesThatMayNotBeWrittenAreRefusedForAnUnprivilegedUser) {
  SKIP_WHERE_THE_BROWSER_BUILD_CANNOT("needs child processes");
  // This user has to pass through the temporary directory to reach the files, which is why its
  // root gets mode 0755 below.
  constexpr uid_t kNobody = 65534;
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  // The read-only file lies in a directory open to everyone, where a rename over it would succeed,
  // so the writer has to respect the file's own mode. In the read-only directory no temporary file
  // can be made: output goes in place, a save is refused.
  struct Case {
    const char* name;
    unsigned directoryMode;
    unsigned fileMode;  // 0: no file
    bool fileOwnedByUser;
    DosErrorCode asOutput;
    DosErrorCode asSave;
  } cases[] = {
      {"read-only file", 0777, 0444, true, kErrorAccessDenied, kErrorAccessDenied},
      {"another user's file", 0777, 0644, false, kErrorAccessDenied, kErrorAccessDenied},
      {"writable file in a read-only directory", 0555, 0666, false, kWritten, kErrorAccessDenied},
      {"own file", 0777, 0600, true, kWritten, kWritten},
      {"new file in a read-only directory", 0555, 0, false, kErrorAccessDenied,
       kErrorAccessDenied},
  };
  ::chmod(dir_.root().c_str(), 0755);
  for (const Case& c : cases) {
    for (WriteTarget target : {WriteTarget::anyOutput, WriteTarget::regularFileOnly}) {
      bool asOutput = target == WriteTarget::anyOutput;
      SCOPED_TRACE(std::string(c.name) + (asOutput ? ", as output" : ", as a save"));
      std::string base = path(std::to_string(&c - cases) + (asOutput ? "o" : "s"));
      fs::create_directory(base);
      std::string file = base + "/out";
      if (c.fileMode != 0) {
        test::writeFile(file, kOld);
        ::chmod(file.c_str(), c.fileMode);
        if (c.fileOwnedByUser) {
          ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
        }
      }
      ::chmod(base.c_str(), c.directoryMode);
      // Giving up root cannot be undone, so the write runs in a child. Its exit status carries the
      // outcome: 200 for written, 250 for a failed change of user, otherwise the DOS code.
      pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // The group must change first, since after setuid the process may no longer set it. _exit
        // leaves without running the exit handlers inherited from the test program.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(250);
        PosixFileSystem files;
        FileResult result = writeWholeFile(files, file, kNew, target);
        ::_exit(result.ok ? 200 : result.error);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_NE(WEXITSTATUS(status), 250) << "cannot become another user";
      DosErrorCode expected = asOutput ? c.asOutput : c.asSave;
      EXPECT_EQ(WEXITSTATUS(status), expected == kWritten ? 200 : expected);
      if (c.fileMode != 0) {
        EXPECT_EQ(contentOf(file), expected == kWritten ? kNew : kOld);
        // The mode must survive both a refusal and a write, whether the file was replaced or
        // written in place.
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(c.fileMode));
      } else {
        EXPECT_FALSE(fs::exists(file));
      }
      EXPECT_EQ(temporaryFiles(base), std::vector<std::string>());
      ::chmod(base.c_str(), 0777);
    }
  }
}

// A file size limit ends a process that does not ignore SIGXFSZ (the program does)
// by the signal, here in the middle of the temporary file.
TEST_F(FileIoTest, ASignalThatEndsTheProgramMidWriteRemovesTheTemporaryFile) {
  SKIP_WHERE_THE_BROWSER_BUILD_CANNOT("needs child processes");
  std::string file = put("out", kOld);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The limit of 1000 bytes is far below the 100000 written, so the signal arrives while the
    // temporary file is incomplete. The limit applies to the child only.
    rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The handlers must be in place before the write starts, since nothing else removes the
    // temporary file once the signal ends the process.
    installEmergencyCleanupHandlers();
    PosixFileSystem files;
    writeWholeFile(files, file, std::string(100000, 'n'), WriteTarget::anyOutput);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child must still die by the signal after the cleanup. A normal exit would mean that the
  // write had returned.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  EXPECT_EQ(contentOf(file), kOld);
  // The one entry is `out` itself, so the temporary file is gone.
  EXPECT_EQ(dir_.entries(), 1u);
}

TEST_F(FileIoTest, SameFileSeesThroughSpellingsAndLinks) {
  put("a", "x");
  put("b", "x");
  fs::create_symlink("a", path("link"));
  // The two paths differ as text, so the answer has to come from the files themselves.
  EXPECT_TRUE(isSameFile(files_, path("a"), dir_.root().string() + "/./a"));
  EXPECT_TRUE(isSameFile(files_, path("a"), path("link")));
  EXPECT_FALSE(isSameFile(files_, path("a"), path("b")));
  // A path that leads nowhere is the same file as nothing, and asking about it is not an error.
  EXPECT_FALSE(isSameFile(files_, path("a"), path("missing")));
}

TEST(MemoryImage, CellsAreLittleEndianWordsOfExactlyFiveHundredTwelveBytes) {
  // The braces set all cells to zero, so the round trip below compares defined values in the cells
  // not assigned here.
  MemoryCells memory{};
  memory[0] = 0x0A31;
  memory[255] = 0xF123;
  std::string bytes = memoryImageBytes(memory);
  ASSERT_EQ(bytes.size(), 512u);
  EXPECT_EQ(bytes.substr(0, 2), "\x31\x0A");
  EXPECT_EQ(bytes.substr(510, 2), "\x23\xF1");
  EXPECT_EQ(memoryFromImageBytes(bytes), memory);
  // 511 and 513 bytes both give no memory at all, so a damaged image is not loaded in part.
  EXPECT_EQ(memoryFromImageBytes(bytes.substr(1)), std::nullopt);
  EXPECT_EQ(memoryFromImageBytes(bytes + '\0'), std::nullopt);
}

}  // namespace
}  // namespace tivelka

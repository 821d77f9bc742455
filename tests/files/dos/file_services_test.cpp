/*
 * Exercises the DOS-level start-up state, the deferred device error and the exact-length
 * transfers, on real files in a temporary directory. Failures come from a FaultyFileSystem, so a
 * table row pairs a host errno, or a transfer that silently falls short, with the DOS code that
 * must come out. In the tables an error of -1 marks success, because 0 is itself a code that a
 * failed transfer returns. The transfer functions work on descriptors that the tests open and
 * close themselves.
 */
#include "files/dos/file_services.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "support/browser_build.h"
#include "support/faulty_file_system.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

namespace fs = std::filesystem;

using test::Fault;
using test::FaultyFileSystem;

TEST(FileServices, DriveCIsTheWorkingDirectoryAtStart) {
  FileServices services;
  // Both fields start out dirty, so the checks below prove that initialisation resets them instead
  // of passing on their defaults.
  services.currentDirectory = DosPath{{"SUB"}};
  services.pendingDeviceError = 2;
  PosixFileSystem files;
  initFileServices(services, files);
  EXPECT_EQ(services.startupHostPath, fs::current_path().string());
  EXPECT_EQ(services.startupDirectory, "C:\\");
  EXPECT_TRUE(services.currentDirectory.isRoot());
  EXPECT_EQ(services.pendingDeviceError, kNoDeviceError);

  FaultyFileSystem lost({Fault{1, ENOENT}});  // the directory was removed meanwhile
  initFileServices(services, lost);
  // With no working directory to be had, the path falls back to ".", which still names wherever
  // the process is.
  EXPECT_EQ(services.startupHostPath, ".");
}

TEST(FileServices, APendingDeviceErrorBecomesTheResultOnce) {
  FileServices services;
  EXPECT_TRUE(takeDeviceError(services, FileResult::success()).ok);
  // Error 2 comes out as 102, that is 100 plus the noted number. Taking it also clears it, so the
  // next take passes the given success through.
  noteDeviceError(services, 2);
  FileResult taken = takeDeviceError(services, FileResult::success());
  EXPECT_FALSE(taken.ok);
  EXPECT_EQ(taken.error, 102);
  EXPECT_EQ(services.pendingDeviceError, kNoDeviceError);
  EXPECT_TRUE(takeDeviceError(services, FileResult::success()).ok);
  FileResult failed;
  failed.ok = false;
  failed.error = 5;
  // Device error 0 is a real error, distinct from kNoDeviceError: it gives 100 and overrides the
  // failure 5 already in the result.
  noteDeviceError(services, 0);
  EXPECT_EQ(takeDeviceError(services, failed).error, 100);
}

class ExactTransferTest : public ::testing::Test {
 protected:
  int openRead(FileSystem& files, const std::string& path) {
    int descriptor = -1;
    // EXPECT is needed here because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns int.
    EXPECT_EQ(files.open(path, OpenAccess::read, descriptor), 0);
    return descriptor;
  }
  test::TemporaryDirectory dir;
  PosixFileSystem posix;
};

TEST_F(ExactTransferTest, ReadsGiveAllBytesOrAFailure) {
  std::string path = dir.put("ten", "0123456789");
  // Asking for 11 bytes of a ten-byte file ends early without any errno; that is failure 0, not a
  // short success.
  struct Case {
    std::size_t size;
    Fault fault;
    DosErrorCode error;  // -1: read
  } cases[] = {
      {10, {}, -1}, {4, {}, -1}, {11, {}, 0}, {10, Fault{1, EIO, FileOperation::read}, 111},
      {10, Fault{1, EACCES, FileOperation::read}, 5},
  };
  for (const Case& c : cases) {
    FaultyFileSystem files({c.fault});
    int descriptor = openRead(files, path);
    std::string buffer(c.size, '\0');
    FileResult result = readExact(files, descriptor, buffer.data(), c.size);
    EXPECT_EQ(result.ok, c.error < 0) << c.size;
    if (c.error < 0) {
      EXPECT_EQ(buffer, std::string("0123456789").substr(0, c.size));
    } else {
      EXPECT_EQ(result.error, c.error) << c.size;
    }
    files.close(descriptor);
  }
}

TEST_F(ExactTransferTest, WritesGiveAllBytesOrAFailure) {
  struct Case {
    Fault fault;
    DosErrorCode error;  // -1: written
  } cases[] = {{{}, -1},
               {Fault{1, 0, FileOperation::write}, 0},  // a full disk that says nothing
               {Fault{1, ENOSPC, FileOperation::write}, 19},
               {Fault{1, EIO, FileOperation::write}, 110}};
  for (const Case& c : cases) {
    std::string path = dir.put("out", "");
    FaultyFileSystem files({c.fault});
    int descriptor = -1;
    ASSERT_EQ(files.open(path, OpenAccess::write, descriptor), 0);
    // 99 is a count no outcome gives, so the check below proves that writeExact stores the count
    // on failure too, as 0.
    std::size_t written = 99;
    FileResult result = writeExact(files, descriptor, "bytes", &written);
    files.close(descriptor);
    EXPECT_EQ(result.ok, c.error < 0) << c.error;
    EXPECT_EQ(written, c.error < 0 ? 5u : 0u) << c.error;
    if (c.error >= 0) {
      EXPECT_EQ(result.error, c.error);
    }
    EXPECT_EQ(test::contentOf(path), c.error < 0 ? "bytes" : "") << c.error;
  }
}

TEST_F(ExactTransferTest, SizesAreSixtyFourBitAndLeaveThePosition) {
  SKIP_WHERE_THE_BROWSER_BUILD_CANNOT("needs files past 4 GiB");
  std::string path = dir.put("sparse", "head");
  // The size is 4 GiB plus 512 bytes, so a size cut to 32 bits would read as 512.
  fs::resize_file(path, (std::uintmax_t(1) << 32) + 512);
  int descriptor = openRead(posix, path);
  char first[2];
  ASSERT_TRUE(readExact(posix, descriptor, first, 2).ok);
  FileSize size = fileSize(posix, descriptor);
  EXPECT_TRUE(size.result.ok);
  EXPECT_EQ(size.bytes, (std::uint64_t(1) << 32) + 512);
  // Asking for the size must not move the position: after "he" the next two bytes are still "ad".
  char next[2];
  ASSERT_TRUE(readExact(posix, descriptor, next, 2).ok);
  EXPECT_EQ(std::string(next, 2), "ad");
  posix.close(descriptor);

  FaultyFileSystem faulty({Fault{1, EIO, FileOperation::status}});
  descriptor = openRead(faulty, path);
  FileSize failed = fileSize(faulty, descriptor);
  EXPECT_FALSE(failed.result.ok);
  EXPECT_EQ(failed.result.error, 111);
  faulty.close(descriptor);
}

}  // namespace
}  // namespace tivelka

/*
 * Runs real file operations in a temporary directory through a SyncingFileSystem whose callback
 * stands in for making changes lasting. Each callback run records the target's content and returns
 * an error number the test chooses, so the tests can tell when it ran, what was on disk then, and
 * how its failure reaches the caller.
 */
#include "files/host/syncing_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "files/host/file_io.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

// Records what the target file held each time the changes were made lasting.
class SyncingFileSystemTest : public ::testing::Test {
 protected:
  // The lambda captures this, so it reads keepError_ at each call and a test can change it after
  // construction.
  SyncingFileSystem files_{real_, [this] {
                             seen_.push_back(test::contentOf(target_));
                             return keepError_;
                           }};
  PosixFileSystem real_;
  test::TemporaryDirectory dir_;
  std::string target_ = dir_.path("PROG.ZKS");
  std::vector<std::string> seen_;
  int keepError_ = 0;
};

TEST_F(SyncingFileSystemTest, AWholeFileWriteIsKeptOnceItHasItsName) {
  for (const std::string bytes : {"first", "second, replacing the first"}) {
    // Without this, the first round's record could satisfy the second round's check for emptiness.
    seen_.clear();
    ASSERT_TRUE(writeWholeFile(files_, target_, bytes, WriteTarget::regularFileOnly).ok);
    ASSERT_FALSE(seen_.empty());
    // Only the last record counts; earlier ones may precede the final name.
    EXPECT_EQ(seen_.back(), bytes);
  }
}

TEST_F(SyncingFileSystemTest, ReadsAndLookupsChangeNothingToKeep) {
  // Written past files_, so it leaves no record.
  dir_.put("PROG.ZKS", "text");
  EXPECT_EQ(readWholeFile(files_, target_, 100).bytes, "text");
  FileStatus status;
  EXPECT_EQ(files_.status(target_, true, status), 0);
  std::vector<std::string> names;
  EXPECT_EQ(files_.list(dir_.root().string(), names), 0);
  EXPECT_TRUE(seen_.empty());
}

TEST_F(SyncingFileSystemTest, ARemovalAndARenameAreKept) {
  dir_.put("OLD.ZKS", "moved");
  EXPECT_EQ(files_.rename(dir_.path("OLD.ZKS"), target_), 0);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_.back(), "moved");
  EXPECT_EQ(files_.remove(target_), 0);
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_.back(), "");
}

TEST_F(SyncingFileSystemTest, AChangeThatCannotBeKeptIsAFailedWrite) {
  keepError_ = ENOSPC;
  FileResult result = writeWholeFile(files_, target_, "lost", WriteTarget::regularFileOnly);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.errorNumber, ENOSPC);
  // The failing operation's own error wins over the keeping's.
  EXPECT_EQ(files_.remove(dir_.path("ABSENT")), ENOENT);
}

}  // namespace
}  // namespace tivelka

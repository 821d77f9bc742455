/*
 * Covers reading and writing whole files, telling whether two paths name one file, and converting
 * memory cells to image bytes and back. The file functions take plain paths, and failures come
 * back as DOS codes in a result. The tests use a temporary directory, whose entry count afterwards
 * shows whether a write left anything extra behind.
 */
#include "files/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "files/memory_image.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

namespace fs = std::filesystem;

using test::contentOf;

class FileIoTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.path(name); }
  void put(const std::string& name, const std::string& bytes) const { dir_.put(name, bytes); }

  test::TemporaryDirectory dir_;
};

TEST_F(FileIoTest, ReadsAtMostOneByteBeyondTheLimit) {
  put("a", std::string(100, 'x'));
  EXPECT_EQ(readWholeFile(path("a"), 100).bytes.size(), 100u);
  // The one extra byte lets a caller tell a file over the limit from one that just fits: limit 99
  // gives 100 bytes, limit 10 gives 11. Exceeding the limit is not a failure, so the caller has to
  // compare the size.
  EXPECT_EQ(readWholeFile(path("a"), 99).bytes.size(), 100u);
  EXPECT_EQ(readWholeFile(path("a"), 10).bytes.size(), 11u);
  EXPECT_TRUE(readWholeFile(path("a"), 10).result.ok);
}

TEST_F(FileIoTest, ReadFailuresCarryTheirErrorCode) {
  FileContents missing = readWholeFile(path("missing"), 10);
  EXPECT_FALSE(missing.result.ok);
  EXPECT_EQ(missing.result.error, kErrorFileNotFound);
  put("file", "x");
  // Going below a regular file is a path error, while reading a directory as a file is refused as
  // an access error.
  EXPECT_EQ(readWholeFile(path("file") + "/below", 10).result.error, kErrorPathNotFound);
  EXPECT_EQ(readWholeFile(dir_.root().string(), 10).result.error, kErrorAccessDenied);
}

TEST_F(FileIoTest, WriteReplacesTheFileAndKeepsItsModeAndLinks) {
  put("target", "old contents, longer than the new");
  ::chmod(path("target").c_str(), 0640);
  fs::create_symlink("target", path("link"));
  // The explicit length is needed because of the zero byte; without it the string would end after
  // "new".
  ASSERT_TRUE(writeWholeFile(path("link"), std::string("new\0bytes", 9)).ok);
  EXPECT_EQ(contentOf(path("target")), std::string("new\0bytes", 9));
  // The bytes must reach the link's target. Replacing the name that was given would turn the link
  // into a regular file and leave the target old.
  EXPECT_TRUE(fs::is_symlink(path("link")));
  EXPECT_EQ(fs::status(path("target")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Only the target and the link remain, so no helper file was left.
  EXPECT_EQ(dir_.entries(), 2u);
}

TEST_F(FileIoTest, FailedWriteLeavesNothingBehind) {
  fs::create_directory(path("directory"));
  put("directory/inside", "kept");
  FileResult overDirectory = writeWholeFile(path("directory"), "bytes");
  EXPECT_FALSE(overDirectory.ok);
  EXPECT_EQ(contentOf(path("directory/inside")), "kept");
  FileResult intoMissing = writeWholeFile(path("missing/file"), "bytes");
  EXPECT_FALSE(intoMissing.ok);
  EXPECT_EQ(intoMissing.error, kErrorFileNotFound);
  EXPECT_EQ(dir_.entries(), 1u);
}

TEST_F(FileIoTest, SameFileSeesThroughSpellingsAndLinks) {
  put("a", "x");
  put("b", "x");
  fs::create_symlink("a", path("link"));
  EXPECT_TRUE(isSameFile(path("a"), dir_.root().string() + "/./a"));
  EXPECT_TRUE(isSameFile(path("a"), path("link")));
  EXPECT_FALSE(isSameFile(path("a"), path("b")));
  EXPECT_FALSE(isSameFile(path("a"), path("missing")));
}

TEST(MemoryImage, CellsAreLittleEndianWordsOfExactlyFiveHundredTwelveBytes) {
  MemoryCells memory{};
  // The last of 256 cells lands at offset 510, low byte first: 0xF123 becomes 23 F1.
  memory[0] = 0x0A31;
  memory[255] = 0xF123;
  std::string bytes = memoryImageBytes(memory);
  ASSERT_EQ(bytes.size(), 512u);
  EXPECT_EQ(bytes.substr(0, 2), "\x31\x0A");
  EXPECT_EQ(bytes.substr(510, 2), "\x23\xF1");
  EXPECT_EQ(memoryFromImageBytes(bytes), memory);
  // A size one byte short or one byte over is refused, not padded or cut.
  EXPECT_EQ(memoryFromImageBytes(bytes.substr(1)), std::nullopt);
  EXPECT_EQ(memoryFromImageBytes(bytes + '\0'), std::nullopt);
}

}  // namespace
}  // namespace tivelka

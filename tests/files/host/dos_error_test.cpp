/*
 * Checks how host error numbers become DOS codes and how those become CP866 messages.
 * dosErrorFromErrno translates a number by itself, with the direction of the transfer.
 * dosErrorForPath also looks at the path, to tell a missing file from a missing directory, and
 * directoryOf cuts the directory out of a path as text.
 */
#include "files/host/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "files/host/file_system.h"
#include "base/cp866.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

TEST(DosError, MessagesAreCentredAndUnknownCodesReadAsAccessErrors) {
  EXPECT_EQ(dosErrorMessage(1), "          Неверная длина файла."_cp866);
  EXPECT_EQ(dosErrorMessage(19), "      Не достаточно места на диске."_cp866);
  EXPECT_EQ(dosErrorMessage(110), "            Ошибка записи."_cp866);
  EXPECT_EQ(dosErrorMessage(112), "        ДОСу пришли кранты!!!"_cp866);
  for (DosErrorCode unknown : {0, 32, -1, 999})
    EXPECT_EQ(dosErrorMessage(unknown), "             Ошибка доступа."_cp866) << unknown;
}

TEST(DosError, EachErrorNumberHasItsCode) {
  // Among these rows only EIO depends on the direction, 111 for reading and 110 for writing. Errno
  // 0 gets the general access code 5.
  struct Case {
    int errorNumber;
    DosErrorCode reading;
    DosErrorCode writing;
  } cases[] = {
      {ENOENT, 2, 2},     {ENOTDIR, 3, 3},     {EMFILE, 4, 4},   {ENFILE, 4, 4},
      {ENOSPC, 19, 19},   {EDQUOT, 19, 19},    {EFBIG, 19, 19},  {ENAMETOOLONG, 60, 60},
      {EILSEQ, 60, 60},   {EROFS, 100, 100},   {ENXIO, 101, 101}, {ENODEV, 101, 101},
      {ENOMEDIUM, 102, 102}, {EIO, 111, 110},  {EISDIR, 5, 5},   {EACCES, 5, 5},
      {EPERM, 5, 5},      {ELOOP, 5, 5},       {0, 5, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dosErrorFromErrno(c.errorNumber, Transfer::reading), c.reading) << c.errorNumber;
    EXPECT_EQ(dosErrorFromErrno(c.errorNumber, Transfer::writing), c.writing) << c.errorNumber;
  }
}

TEST(DosError, AMissingFileIsTwoAndAMissingDirectoryThree) {
  test::TemporaryDirectory dir;
  PosixFileSystem files;
  dir.put("file", "x");
  // ENOENT does not say which part of the path is missing, so the code depends on whether the
  // directory exists. A bare relative name lies in ".", which does, and gives 2.
  struct Case {
    std::string path;
    DosErrorCode code;
  } cases[] = {
      {dir.path("missing"), 2},
      {dir.path("missing/file"), 3},
      {dir.path("missing/deeper/file"), 3},
      {"relative-name-that-is-not-there", 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dosErrorForPath(files, ENOENT, c.path, Transfer::writing), c.code) << c.path;
  // Only ENOENT is refined in this way: EIO stays 111 although the directory is missing here too.
  EXPECT_EQ(dosErrorForPath(files, EIO, dir.path("missing/file"), Transfer::reading), 111);
}

TEST(DosError, DirectoryOfAPath) {
  // A bare name lies in ".", the root keeps its slash, and doubled slashes before the name are
  // dropped, so "a//name" gives "a".
  struct Case {
    const char* path;
    const char* directory;
  } cases[] = {{"name", "."}, {"/name", "/"}, {"a/b/name", "a/b"}, {"a//name", "a"},
               {"/a/name", "/a"}};
  for (const Case& c : cases) EXPECT_EQ(directoryOf(c.path), c.directory) << c.path;
}

}  // namespace
}  // namespace tivelka

/*
 * Checks how a host file's status becomes the attribute, date and time of a DOS directory entry.
 * packDosStamp is tested first on calendar times; the test of dosStampOfModification then uses it
 * to state what a count of seconds must give in local time.
 */
#include "files/dos/dos_attributes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "support/browser_build.h"

namespace tivelka {
namespace {

// 0x10 marks a directory and 0x20 a file, with 0x01 added when the owner may not write. Mode 0466
// gives 0x21 although group and others may write, and a directory of mode 0555 stays 0x10.
TEST(DosAttributes, DirectoriesAndFilesAreListedAndNothingElse) {
  struct Case {
    FileKind kind;
    unsigned permissions;
    std::optional<std::uint8_t> attribute;
  } cases[] = {
      {FileKind::directory, 0755, 0x10}, {FileKind::directory, 0555, 0x10},
      {FileKind::regular, 0644, 0x20},   {FileKind::regular, 0444, 0x21},
      {FileKind::regular, 0466, 0x21},   {FileKind::fifo, 0644, std::nullopt},
      {FileKind::socket, 0644, std::nullopt}, {FileKind::characterDevice, 0666, std::nullopt},
      {FileKind::blockDevice, 0666, std::nullopt}, {FileKind::symbolicLink, 0777, std::nullopt},
  };
  for (const Case& c : cases) {
    FileStatus status;
    status.kind = c.kind;
    status.permissions = c.permissions;
    EXPECT_EQ(dosAttributeOf(status), c.attribute) << static_cast<int>(c.kind);
  }
}

// A date is (year - 1980) << 9 | month << 5 | day, and a time is hour << 11 | minute << 5 |
// seconds / 2. Seven bits of year end at 1980 + 127 = 2107. A time outside these years becomes the
// first or last moment of the range as a whole: 1979-12-31 23:59:59 gives 1980-01-01 with time 0,
// not 23:59:58.
TEST(DosAttributes, TimesArePackedAsDosPacksThemWithinItsYears) {
  struct Case {
    CalendarTime when;
    std::uint16_t date, time;
  } cases[] = {
      {{1996, 3, 5, 14, 7, 0}, (16 << 9) | (3 << 5) | 5, (14 << 11) | (7 << 5)},
      {{1980, 1, 1, 0, 0, 1}, (1 << 5) | 1, 0},  // seconds count in twos
      {{2107, 12, 31, 23, 59, 59}, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
      {{1979, 12, 31, 23, 59, 59}, (1 << 5) | 1, 0},
      {{1970, 6, 15, 12, 0, 0}, (1 << 5) | 1, 0},
      {{2108, 1, 1, 0, 0, 0}, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
      {{2024, 2, 29, 9, 30, 58}, (44 << 9) | (2 << 5) | 29, (9 << 11) | (30 << 5) | 29},
  };
  for (const Case& c : cases) {
    DosStamp stamp = packDosStamp(c.when);
    EXPECT_EQ(stamp.date, c.date) << c.when.year;
    EXPECT_EQ(stamp.time, c.time) << c.when.year;
  }
}

TEST(DosAttributes, ModificationTimesAreTakenInLocalTime) {
  SKIP_WHERE_THE_BROWSER_BUILD_CANNOT("needs a time zone from TZ");
  const char* saved = std::getenv("TZ");
  // Copied before setenv, which may overwrite or free the text that getenv points to.
  std::string previous = saved ? saved : "";
  ::setenv("TZ", "UTC-3", 1);  // three hours east of UTC
  ::tzset();
  // 1996-03-05 11:07:00 UTC is 14:07 three hours east.
  EXPECT_EQ(dosStampOfModification(826024020), packDosStamp({1996, 3, 5, 14, 7, 0}));
  EXPECT_EQ(dosStampOfModification(0), packDosStamp({1980, 1, 1}));
  // The extreme counts of seconds must still give a stamp, at the nearer end of the DOS years.
  EXPECT_EQ(dosStampOfModification(INT64_MAX), packDosStamp({2107, 12, 31, 23, 59, 59}));
  EXPECT_EQ(dosStampOfModification(INT64_MIN), packDosStamp({1980, 1, 1}));
  // The zone belongs to the whole process, so later tests would see it; a variable that was unset
  // is unset again, not left empty.
  if (saved) ::setenv("TZ", previous.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace tivelka

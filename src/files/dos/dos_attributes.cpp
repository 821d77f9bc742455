/*
 * Turns a host file's status and modification time into DOS form. dosStampOfModification changes
 * seconds into local calendar fields and hands them to packDosStamp, which alone holds the year to
 * the DOS range; moments too far out reach it as a year just past either end.
 */
#include "files/dos/dos_attributes.h"

#include <ctime>

namespace tivelka {
namespace {

constexpr int kFirstDosYear = 1980, kLastDosYear = 2107;
constexpr unsigned kOwnerWrite = 0200;

}  // namespace

std::optional<std::uint8_t> dosAttributeOf(const FileStatus& status) {
  if (status.kind == FileKind::directory) return kDosAttributeDirectory;
  if (status.kind != FileKind::regular) return std::nullopt;
  // Only the owner's write bit counts: mode 0644 gives 0x20, 0444 gives 0x21.
  bool readOnly = (status.permissions & kOwnerWrite) == 0;
  return static_cast<std::uint8_t>(kDosAttributeArchive | (readOnly ? kDosAttributeReadOnly : 0));
}

DosStamp packDosStamp(const CalendarTime& when) {
  CalendarTime held = when;
  if (when.year < kFirstDosYear) held = CalendarTime{};
  if (when.year > kLastDosYear) held = {kLastDosYear, 12, 31, 23, 59, 59};
  DosStamp stamp;
  // The year must be held first, since seven bits take 0 to 127, that is 1980 to 2107. For
  // 2024-03-15 this is 44 << 9 | 3 << 5 | 15 = 0x586F.
  stamp.date = static_cast<std::uint16_t>((held.year - kFirstDosYear) << 9 | held.month << 5 |
                                          held.day);
  // Halving drops odd seconds: 59 is stored as 29.
  stamp.time = static_cast<std::uint16_t>(held.hour << 11 | held.minute << 5 | held.second / 2);
  return stamp;
}

DosStamp dosStampOfModification(std::int64_t secondsSince1970) {
  // Far outside the DOS years the local calendar need not be asked (and some C
  // libraries answer nonsense there); two days cover every time zone.
  constexpr std::int64_t kMargin = 2 * 86400;
  constexpr std::int64_t kFirstDosSecond = 315532800;   // 1980-01-01 UTC
  constexpr std::int64_t kPastLastDosSecond = 4354819200;  // 2108-01-01 UTC
  if (secondsSince1970 < kFirstDosSecond - kMargin) return packDosStamp({kFirstDosYear - 1});
  if (secondsSince1970 >= kPastLastDosSecond + kMargin) return packDosStamp({kLastDosYear + 1});
  std::time_t seconds = static_cast<std::time_t>(secondsSince1970);
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr)  // beyond what the calendar holds
    return packDosStamp({secondsSince1970 < 0 ? kFirstDosYear - 1 : kLastDosYear + 1});
  return packDosStamp({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min, local.tm_sec});
}

}  // namespace tivelka

#pragma once
// What a listing tells of an entry in DOS terms: its attribute byte and its packed
// modification date and time.
//
// What this offers (pure, apart from the local time zone of dosStampOfModification):
//   dosAttributeOf          0x10 directory, 0x20 file (+0x01 read-only), or not listed
//   packDosStamp            a calendar time packed as DOS packs it, years 1980-2107
//   dosStampOfModification  a host modification time in local time, packed

#include <cstdint>
#include <optional>

#include "files/host/file_system.h"

namespace tivelka {

inline constexpr std::uint8_t kDosAttributeReadOnly = 0x01;
inline constexpr std::uint8_t kDosAttributeDirectory = 0x10;
inline constexpr std::uint8_t kDosAttributeArchive = 0x20;

// The attribute of an entry whose status was taken through its links: a directory is
// 0x10, a regular file 0x20 and also 0x01 when its owner may not write it. Anything
// else (a FIFO, a socket, a device, a link that leads nowhere) is not listed.
std::optional<std::uint8_t> dosAttributeOf(const FileStatus& status);

struct CalendarTime {
  int year = 1980;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// DOS packing: date = (year - 1980) << 9 | month << 5 | day, time = hour << 11 |
// minute << 5 | second / 2.
struct DosStamp {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  friend bool operator==(const DosStamp&, const DosStamp&) = default;
};

// Times before 1980 are held to the first moment of 1980, times after 2107 to the
// last one of 2107.
DosStamp packDosStamp(const CalendarTime& when);

// A modification time (seconds since 1970, UTC) in the local time zone, packed.
DosStamp dosStampOfModification(std::int64_t secondsSince1970);

}  // namespace tivelka

#pragma once
// Today's date for what the program writes down (a gradebook's date): the local
// date, or that of the moment SOURCE_DATE_EPOCH gives (seconds since 1970, read as
// UTC), so that tests and reproducible runs write the same.

#include <cstdint>

namespace tivelka {

struct CalendarDate {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int64_t seconds = 0;  // the moment it was taken at, since 1970
};

CalendarDate today();

}  // namespace tivelka

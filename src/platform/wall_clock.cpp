/*
 * Reads the system's two clocks and turns UTC seconds into local text and back. Each text goes
 * through one formatter over localtime_r, so it follows the time zone of the process; the way back
 * checks the shape and ranges of the text itself and leaves the zone's rules to mktime.
 */
#include "platform/wall_clock.h"

#include <time.h>

#include <cstdio>
#include <ctime>

namespace tivelka {
namespace {

bool localParts(int64_t utcSeconds, std::tm& parts) {
  std::time_t moment = static_cast<std::time_t>(utcSeconds);
  return localtime_r(&moment, &parts) != nullptr;
}

std::string formatted(int64_t utcSeconds, const char* format) {
  std::tm parts{};
  if (!localParts(utcSeconds, parts)) return "?";
  char text[64];
  // strftime gives 0 when the text does not fit in the 64 bytes, so the result is then empty, not
  // cut short.
  std::size_t length = std::strftime(text, sizeof text, format, &parts);
  return std::string(text, length);
}

// Digits at [at, at + count) of `text` as a number, or -1.
int digitsAt(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    // The bounds test comes first, so a short text gives -1 too. "2027" grows as 2, 20, 202, 2027.
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

int64_t utcSecondsNow() { return static_cast<int64_t>(std::time(nullptr)); }

int64_t steadyMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

std::string localTimeText(int64_t utcSeconds) { return formatted(utcSeconds, "%Y-%m-%d %H:%M"); }

std::string localTimeFieldText(int64_t utcSeconds) {
  return formatted(utcSeconds, "%Y-%m-%dT%H:%M");
}

std::string localZoneName(int64_t utcSeconds) { return formatted(utcSeconds, "%Z"); }

std::optional<int64_t> utcOfLocalTime(std::string_view text) {
  // A field may add seconds (":00"); they are taken when they are zero digits or not.
  if (text.size() != 16 && text.size() != 19) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') || text[13] != ':')
    return std::nullopt;
  // Seconds only have to be digits: tm_sec stays 0, so 14:30:45 gives the moment of 14:30:00.
  if (text.size() == 19 && (text[16] != ':' || digitsAt(text, 17, 2) < 0)) return std::nullopt;
  int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
  int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2);
  // A -1 from digitsAt lies below every lower bound here, so non-digits are refused too.
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59)
    return std::nullopt;
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  // Lets mktime decide whether summer time holds on that date; 0 would shift summer moments.
  parts.tm_isdst = -1;
  std::time_t moment = mktime(&parts);
  if (moment == static_cast<std::time_t>(-1)) return std::nullopt;
  // mktime carries a 31st of a short month into the next one: such a date is none.
  if (parts.tm_mday != day || parts.tm_mon != month - 1) return std::nullopt;
  return static_cast<int64_t>(moment);
}

}  // namespace tivelka

/*
 * Takes the clock's moment, lets a valid environment value replace it, and splits the result into
 * calendar fields.
 */
#include "platform/calendar_date.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace tivelka {
namespace {

// SOURCE_DATE_EPOCH when it is a number of seconds, as the reproducible-build rule
// reads it.
bool sourceDateEpoch(std::time_t& moment) {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr || *text == '\0') return false;
  long long seconds = 0;
  const char* end = text + std::strlen(text);
  auto [stop, error] = std::from_chars(text, end, seconds);
  // The whole text must be one non-negative number: "12x" stops early and "-5" is negative, so
  // both leave `moment` untouched.
  if (error != std::errc() || stop != end || seconds < 0) return false;
  moment = static_cast<std::time_t>(seconds);
  return true;
}

}  // namespace

CalendarDate today() {
  std::time_t moment = std::time(nullptr);
  std::tm parts{};
  bool fixed = sourceDateEpoch(moment);
  bool converted = fixed ? gmtime_r(&moment, &parts) != nullptr : localtime_r(&moment, &parts) != nullptr;
  // A failed conversion gives 1970-01-01 with seconds 0, not `moment`.
  if (!converted) return {};
  // `tm_year` counts from 1900 and `tm_mon` from 0: 124 and 0 give January 2024.
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, static_cast<int64_t>(moment)};
}

}  // namespace tivelka

#pragma once
// The clocks of a server: the moment in UTC that it stores, the server's own time
// zone that it shows moments in and reads a teacher's dates in, and a steady clock
// for waits and deadlines.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tivelka {

// Seconds since 1970 in UTC.
int64_t utcSecondsNow();

// Milliseconds of a clock that never goes back, from an arbitrary start.
int64_t steadyMilliseconds();

// The moment as the server's time zone shows it: "2027-01-05 14:30".
std::string localTimeText(int64_t utcSeconds);
// The moment in the form of a date-and-time field ("2027-01-05T14:30"), local time.
std::string localTimeFieldText(int64_t utcSeconds);
// The moment that "YYYY-MM-DDTHH:MM" (or with a blank for the T) names in the
// server's time zone, or nothing for another text or a date that does not exist.
std::optional<int64_t> utcOfLocalTime(std::string_view text);

// The name of the server's time zone as the system gives it ("MSK"), for pages that
// say which zone their times are in.
std::string localZoneName(int64_t utcSeconds);

}  // namespace tivelka

/*
 * Reads the thread's processor-time clock, falling back to the monotonic clock where that is
 * undefined or its read fails.
 */
#include "platform/cpu_clock.h"

#include <time.h>

namespace tivelka {

uint64_t threadCpuMicroseconds() {
  timespec now{};
#ifdef CLOCK_THREAD_CPUTIME_ID
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
#endif
    clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

}  // namespace tivelka

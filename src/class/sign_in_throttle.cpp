#include "class/sign_in_throttle.h"

#include <algorithm>

namespace tivelka {

SignInThrottle::Decision SignInThrottle::attempt(RowId key, int64_t now) {
  std::lock_guard lock(mutex_);
  Entry& entry = entries_[key];
  if (entry.attempts == 0 || now >= entry.windowStart + rule_.windowSeconds) entry = {now, 0, 0};
  int64_t windowEnd = entry.windowStart + rule_.windowSeconds;
  if (entry.attempts >= rule_.refusedAfter) return {false, std::max<int64_t>(1, windowEnd - now)};
  if (entry.attempts >= rule_.freeAttempts && now < entry.lastAttempt + rule_.slowedGap)
    return {false, entry.lastAttempt + rule_.slowedGap - now};
  ++entry.attempts;
  entry.lastAttempt = now;
  return {true, 0};
}

void SignInThrottle::succeeded(RowId key) {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(key);
  if (found != entries_.end() && found->second.attempts > 0) --found->second.attempts;
}

}  // namespace tivelka

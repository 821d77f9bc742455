/*
 * Judges each sign-in attempt inside the store's changeSignInCount, so that reading the count,
 * deciding and writing it back are one step; succeeded later takes one counted attempt off again.
 */
#include "class/sign_in_throttle.h"

#include <algorithm>

namespace tivelka {

SignInThrottle::Decision SignInThrottle::attempt(RowId key, int64_t now) {
  Decision decision;
  store_.changeSignInCount(scope_, key, [&](SignInCount count) -> std::optional<SignInCount> {
    if (count.attempts == 0 || now >= count.windowStart + rule_.windowSeconds) count = {now, 0, 0};
    int64_t windowEnd = count.windowStart + rule_.windowSeconds;
    // With kTeacherSignInRule, 20 attempts and 600 seconds gone give retryAfter 3600 - 600 = 3000.
    // Returning nullopt leaves the count unwritten, so a refusal does not prolong anything.
    if (count.attempts >= rule_.refusedAfter) {
      decision = {false, std::max<int64_t>(1, windowEnd - now)};
      return std::nullopt;
    }
    if (count.attempts >= rule_.freeAttempts && now < count.lastAttempt + rule_.slowedGap) {
      decision = {false, count.lastAttempt + rule_.slowedGap - now};
      return std::nullopt;
    }
    ++count.attempts;
    count.lastAttempt = now;
    decision = {true, 0};
    return count;
  });
  return decision;
}

void SignInThrottle::succeeded(RowId key) {
  store_.changeSignInCount(scope_, key, [](SignInCount count) -> std::optional<SignInCount> {
    if (count.attempts == 0) return std::nullopt;
    --count.attempts;
    return count;
  });
}

}  // namespace tivelka

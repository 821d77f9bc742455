#pragma once
// Sign-in attempts slowed and then refused, per teacher account and per class code.
// Within a window that starts at the first attempt: the first `freeAttempts` fail
// freely; after them each attempt must come `slowedGap` seconds after the one before;
// after `refusedAfter` failed attempts, every attempt is refused until the window
// ends. An attempt is counted before it is checked and given back when it succeeds,
// so that attempts sent side by side cannot pass the count together. At most
// `refusedAfter` codes can thus be tried on one key per window, however the attempts
// are sent; class.md and the developers' document give the arithmetic of what that
// leaves an attacker. The counts are kept in the store, so that every server of one
// database counts the same attempts, and moments are the wall clock's seconds (UTC),
// which those servers share.

#include <cstdint>

#include "class/class_store.h"

namespace tivelka {

struct ThrottleRule {
  int freeAttempts = 0;
  int refusedAfter = 0;
  int64_t windowSeconds = 0;
  int64_t slowedGap = 0;
};

// A teacher is one person typing a password: a few slips are free.
inline constexpr ThrottleRule kTeacherSignInRule{5, 20, 3600, 10};
// A lesson's class of some forty signs in at once behind one address, each pupil
// mistyping now and then, and a year of a thousand signs in over its lessons: a
// hundred failures in an hour pass unslowed.
inline constexpr ThrottleRule kClassSignInRule{100, 300, 3600, 1};

class SignInThrottle {
 public:
  SignInThrottle(ClassStore& store, SignInScope scope, ThrottleRule rule)
      : store_(store), scope_(scope), rule_(rule) {}

  struct Decision {
    bool allowed = false;
    int64_t retryAfter = 0;  // seconds, when refused
  };
  // Whether an attempt on the key may be checked now; an allowed one is counted.
  Decision attempt(RowId key, int64_t now);
  // The attempt succeeded: it does not count.
  void succeeded(RowId key);

 private:
  ClassStore& store_;
  SignInScope scope_;
  ThrottleRule rule_;
};

}  // namespace tivelka

#pragma once
// Keys that a web browser keeps for itself before a page sees them: Chromium takes
// Ctrl-PgUp and Ctrl-PgDn for the previous and next tab, so in the browser Ctrl-Home
// and Ctrl-End stand for them.

#include "base/key.h"
#include "base/named_keys.h"

namespace tivelka {

namespace scan {
inline constexpr uint8_t kCtrlHome = 0x77;
inline constexpr uint8_t kCtrlEnd = 0x75;
}  // namespace scan

// The key the system is to see for a key typed in the browser.
constexpr Key browserKey(Key key) {
  Key standIn = key;
  if (key.is(Key{0, scan::kCtrlHome}))
    standIn = keys::kCtrlPgUp;
  else if (key.is(Key{0, scan::kCtrlEnd}))
    standIn = keys::kCtrlPgDn;
  else
    return key;
  standIn.shift = key.shift;
  standIn.pasted = key.pasted;
  return standIn;
}

}  // namespace tivelka

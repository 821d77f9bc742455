#pragma once
// The keys the system acts on, by name, as the keyboard reports them.

#include <cstdint>

#include "base/key.h"

namespace tivelka {

namespace keys {
inline constexpr Key kEnter{13, scan::kEnter};
inline constexpr Key kEsc{27, scan::kEsc};
inline constexpr Key kTab{9, scan::kTab};
inline constexpr Key kBackspace{8, scan::kBackspace};
inline constexpr Key kF1{0, scan::kF1};
inline constexpr Key kF2{0, scan::kF2};
inline constexpr Key kF3{0, scan::kF3};
inline constexpr Key kF4{0, scan::kF4};
inline constexpr Key kF5{0, scan::kF5};
inline constexpr Key kF6{0, scan::kF6};
inline constexpr Key kF7{0, scan::kF7};
inline constexpr Key kF8{0, scan::kF8};
inline constexpr Key kF9{0, scan::kF9};
inline constexpr Key kF10{0, scan::kF10};
inline constexpr Key kShiftF2{0, scan::kShiftF2, true};
inline constexpr Key kShiftF8{0, scan::kShiftF8, true};
inline constexpr Key kCtrlF8{0, scan::kCtrlF8};
inline constexpr Key kCtrlF9{0, scan::kCtrlF9};
inline constexpr Key kAltX{0, scan::kAltX};
inline constexpr Key kUp{0, scan::kUp};
inline constexpr Key kDown{0, scan::kDown};
inline constexpr Key kLeft{0, scan::kLeft};
inline constexpr Key kRight{0, scan::kRight};
inline constexpr Key kHome{0, scan::kHome};
inline constexpr Key kEnd{0, scan::kEnd};
inline constexpr Key kPgUp{0, scan::kPgUp};
inline constexpr Key kPgDn{0, scan::kPgDn};
inline constexpr Key kIns{0, scan::kIns};
inline constexpr Key kDel{0, scan::kDel};
inline constexpr Key kCtrlPgUp{0, scan::kCtrlPgUp};
inline constexpr Key kCtrlPgDn{0, scan::kCtrlPgDn};
inline constexpr Key kCtrlIns{0, scan::kCtrlIns, false, true};
inline constexpr Key kCtrlDel{0, scan::kCtrlDel, false, true};

// Alt with a digit of the top row, which stands for a function key (Alt-0 for F10).
constexpr Key altDigit(int digit) {
  return Key{0, uint8_t(digit == 0 ? scan::kAlt0 : scan::kAlt1 + (digit - 1))};
}

// The same key with Shift held down.
constexpr Key shifted(Key key) {
  key.shift = true;
  return key;
}
// A character key as typed (a code page 866 byte); the control characters come as
// the keys that type them.
constexpr Key typed(uint8_t character) {
  switch (character) {
    case 13: return kEnter;
    case 27: return kEsc;
    case 9: return kTab;
    case 8: return kBackspace;
    default: return Key{character, 0};
  }
}
}  // namespace keys

}  // namespace tivelka

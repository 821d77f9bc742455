#pragma once
// A key as the PC keyboard services report it: a character code (0 for keys without
// one) and a scan code, together with the Shift state when it was pressed.

#include <cstdint>

namespace tivelka {

struct Key {
  uint8_t character = 0;
  uint8_t scanCode = 0;
  bool shift = false;
  // Reported only by the enhanced keyboard service (Ctrl-Ins, Ctrl-Del).
  bool enhancedOnly = false;
  // Typed by a bracketed paste: text, never a command (a pasted line break or TAB
  // must not act as Enter or Tab in a dialog).
  bool pasted = false;

  friend bool operator==(const Key&, const Key&) = default;

  // The same key for dispatch: character and scan code alike, whatever the Shift
  // state and the service that reported it.
  constexpr bool is(const Key& other) const {
    return character == other.character && scanCode == other.scanCode;
  }
};

// Scan codes of the keys the system acts on.
namespace scan {
inline constexpr uint8_t kEsc = 0x01;
inline constexpr uint8_t kKey1 = 0x02;       // the top row: 1 to 9, 0, minus, equals
inline constexpr uint8_t kKeyEquals = 0x0D;  // are 02h to 0Dh
inline constexpr uint8_t kBackspace = 0x0E;
inline constexpr uint8_t kTab = 0x0F;
inline constexpr uint8_t kEnter = 0x1C;
inline constexpr uint8_t kAltX = 0x2D;
inline constexpr uint8_t kSpace = 0x39;
inline constexpr uint8_t kF1 = 0x3B;  // F1 to F10 are 3Bh to 44h
inline constexpr uint8_t kF2 = 0x3C;
inline constexpr uint8_t kF3 = 0x3D;
inline constexpr uint8_t kF4 = 0x3E;
inline constexpr uint8_t kF5 = 0x3F;
inline constexpr uint8_t kF6 = 0x40;
inline constexpr uint8_t kF7 = 0x41;
inline constexpr uint8_t kF8 = 0x42;
inline constexpr uint8_t kF9 = 0x43;
inline constexpr uint8_t kF10 = 0x44;
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPgUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPgDn = 0x51;
inline constexpr uint8_t kIns = 0x52;
inline constexpr uint8_t kDel = 0x53;
inline constexpr uint8_t kShiftF1 = 0x54;  // Shift-F1 to Shift-F10 are 54h to 5Dh
inline constexpr uint8_t kShiftF2 = 0x55;
inline constexpr uint8_t kCtrlF1 = 0x5E;  // Ctrl-F1 to Ctrl-F10 are 5Eh to 67h
inline constexpr uint8_t kAltF1 = 0x68;   // Alt-F1 to Alt-F10 are 68h to 71h
inline constexpr uint8_t kShiftF8 = kShiftF1 + 7;
inline constexpr uint8_t kCtrlF8 = kCtrlF1 + 7;
inline constexpr uint8_t kCtrlF9 = kCtrlF1 + 8;
inline constexpr uint8_t kCtrlPgDn = 0x76;
// Alt with the top row: Alt-1 to Alt-9, Alt-0, Alt-minus, Alt-equals are 78h to 83h.
inline constexpr uint8_t kAlt1 = 0x78;
inline constexpr uint8_t kAlt0 = 0x81;
inline constexpr uint8_t kCtrlPgUp = 0x84;
inline constexpr uint8_t kCtrlIns = 0x92;
inline constexpr uint8_t kCtrlDel = 0x93;
}  // namespace scan

}  // namespace tivelka

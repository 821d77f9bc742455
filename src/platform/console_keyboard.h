#pragma once
// The console's keyboard: whether a key is waiting, asked cheaply enough for every
// emulated instruction, and the reads of the standard and the enhanced service with
// the scan code and Shift state of the key last read. While it looks for keys the
// keyboard shows a changed screen, at most once a present interval, and before it
// waits for one it shows it at once.

#include <cstdint>

#include "platform/console_backend.h"
#include "base/key.h"

namespace tivelka {

class ConsoleScreen;

// How often the keyboard asks the back end whether a key is waiting.
inline constexpr uint64_t kKeyPollIntervalMicroseconds = 1000;
// `keyPressed` reads the clock only every so many calls while it is called rapidly:
// a run's quiet stretch between two reads is at most this many instructions (some
// 40 us of counting loops, a few ms of the slowest instructions), long enough that
// what a read costs (in the browser, a call out of the program) is lost in it.
inline constexpr uint32_t kMaxClockStride = 16384;

class ConsoleKeyboard {
 public:
  bool keyPressed();  // cheap enough to call after every emulated instruction
  // How many more `keyPressed` calls will answer false without looking at the clock
  // or the keyboard; a run may make that many at once with `countQuietKeyChecks`.
  uint32_t quietKeyChecks() const {
    return keyKnownWaiting_ ? 0 : clockStride_ - 1 - callsSinceClockRead_;
  }
  void countQuietKeyChecks(uint32_t calls) { callsSinceClockRead_ += calls; }
  // Asks the back end now, without the pacing of `keyPressed`: for an editor that
  // draws only when no typed-ahead key is waiting.
  bool keyWaitingNow();

  // Waits for a key and gives its character. The standard service drops the keys that
  // only the enhanced one reports.
  uint8_t readKey() { return takeKey(false).character; }
  uint8_t readKeyEnhanced() { return takeKey(true).character; }
  // The same reads, giving the whole key (character, scan code and Shift state).
  Key readKeyPress() { return takeKey(false); }
  Key readKeyPressEnhanced() { return takeKey(true); }
  void waitKey() { readKey(); }
  bool shiftPressed() const { return lastShift_; }
  uint16_t lastScanCode() const { return lastScanCode_; }

 protected:
  // Reads `backend`'s keys and shows `screen` while it waits for them.
  ConsoleKeyboard(ConsoleBackend& backend, ConsoleScreen& screen)
      : backend_(backend), screen_(screen) {}
  ~ConsoleKeyboard() = default;

 private:
  // Shows the screen, waits for a key and takes it; the standard service (`enhanced`
  // false) passes over the keys that only the enhanced one reports.
  Key takeKey(bool enhanced);

  ConsoleBackend& backend_;
  ConsoleScreen& screen_;
  uint16_t lastScanCode_ = 0;
  bool lastShift_ = false;  // Shift state of the key being handled
  // The pacing of `keyPressed`.
  uint64_t nextKeyPollTime_ = 0;
  bool keyKnownWaiting_ = false;
  uint32_t clockStride_ = 1;
  uint32_t callsSinceClockRead_ = 0;
  uint64_t lastClockRead_ = 0;
  bool clockReadBefore_ = false;
};

}  // namespace tivelka

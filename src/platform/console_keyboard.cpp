#include "platform/console_keyboard.h"

#include "platform/console_screen.h"

namespace tivelka {

// Called after every emulated instruction, so the clock is read only every
// `clockStride_` calls: the stride grows while calls come quickly and drops back to
// every call as soon as they come slowly. A clock read also shows a changed screen
// when it is due and, once a poll interval, asks the back end for a key.
bool ConsoleKeyboard::keyPressed() {
  if (keyKnownWaiting_) return true;
  if (++callsSinceClockRead_ < clockStride_) return false;
  callsSinceClockRead_ = 0;
  const uint64_t now = backend_.nowMicroseconds();
  const uint64_t sinceLastRead = now - lastClockRead_;
  const bool rapid = clockReadBefore_ && sinceLastRead < kKeyPollIntervalMicroseconds / 4;
  lastClockRead_ = now;
  clockReadBefore_ = true;
  if (rapid && clockStride_ < kMaxClockStride) {
    clockStride_ *= 2;
  } else if (sinceLastRead >= kKeyPollIntervalMicroseconds) {
    clockStride_ = 1;
  }
  screen_.presentIfDue(now);
  if (now >= nextKeyPollTime_) {
    nextKeyPollTime_ = now + kKeyPollIntervalMicroseconds;
    keyKnownWaiting_ = backend_.keyWaiting();
  }
  return keyKnownWaiting_;
}

bool ConsoleKeyboard::keyWaitingNow() {
  if (!keyKnownWaiting_) keyKnownWaiting_ = backend_.keyWaiting();
  return keyKnownWaiting_;
}

namespace {

// Many terminals keep F10 (and some F1) for their own menus, so Alt-1 ... Alt-9 and
// Alt-0 stand for F1 ... F10 wherever a key is read.
Key withFunctionKeyAlias(Key key) {
  if (key.character == 0 && key.scanCode >= scan::kAlt1 && key.scanCode <= scan::kAlt0 &&
      !key.pasted)
    key.scanCode = static_cast<uint8_t>(scan::kF1 + (key.scanCode - scan::kAlt1));
  return key;
}

}  // namespace

Key ConsoleKeyboard::takeKey(bool enhanced) {
  screen_.present();
  Key key;
  do {
    keyKnownWaiting_ = false;
    key = withFunctionKeyAlias(backend_.takeKey());
  } while (key.enhancedOnly && !enhanced);
  keyKnownWaiting_ = false;
  clockStride_ = 1;
  callsSinceClockRead_ = 0;
  lastScanCode_ = key.scanCode;
  lastShift_ = key.shift;
  return key;
}

}  // namespace tivelka

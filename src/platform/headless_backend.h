#pragma once
// A console back end without a terminal, for tests and benchmarks: it keeps what was
// last presented, plays a script of keys, runs a fake steady clock and counts bells.

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/console_backend.h"
#include "base/key.h"
#include "base/named_keys.h"

namespace tivelka {

// Thrown by `takeKey` when the script has no key left, so that the run under test
// ends instead of waiting for ever.
class KeyScriptExhausted : public std::runtime_error {
 public:
  KeyScriptExhausted() : std::runtime_error("the key script has no more keys") {}
};

// What the back end showed at the moment a key was asked for.
struct ShownFrame {
  ScreenCells screen{};
  CursorView cursor;
};

class HeadlessBackend : public ConsoleBackend {
 public:
  // By default every clock query moves the clock on by a millisecond, so that each
  // `Console::keyPressed` looks at the key script. Dissolve timing tests set 0.
  static constexpr uint64_t kDefaultClockStep = 1000;

  void present(const ScreenCells& screen, const CursorView& cursor) override;
  bool keyWaiting() override;
  Key takeKey() override;
  uint64_t nowMicroseconds() override;
  void sleepUntil(uint64_t deadline) override;
  void bell() override { ++bells_; }

  // The key script.
  void pushKey(Key key) { keys_.push_back(key); }
  void pushKeys(std::initializer_list<Key> keys);
  // Code page 866 text, each byte typed as a character key (CR as Enter, and so on).
  void typeText(std::string_view cp866);
  // Code page 866 text in which {Name} stands for a named key: {Enter}, {Esc}, {Tab},
  // {Backspace}, {F1}...{F10}, {ShiftF2}, {AltX}, {Up}, {Down}, {Left}, {Right},
  // {Home}, {End}, {PgUp}, {PgDn}, {Ins}, {Del}, {CtrlPgUp}, {CtrlPgDn}, {CtrlIns},
  // {CtrlDel}, {CtrlF8}, {ShiftF8}, {CtrlF9}; "Shift+" before a name holds Shift
  // ({Shift+Right}); "{{" types "{".
  // An unknown name throws std::invalid_argument.
  void typeScript(std::string_view cp866);
  size_t keysLeft() const { return keys_.size(); }
  int keyWaitingQueries() const { return keyWaitingQueries_; }

  // The fake clock.
  uint64_t clock() const { return now_; }
  void advanceClock(uint64_t microseconds) { now_ += microseconds; }
  void setClockStep(uint64_t microsecondsPerQuery) { clockStep_ = microsecondsPerQuery; }
  int sleeps() const { return sleeps_; }

  // What was shown.
  const ScreenCells& screen() const { return screen_; }
  const CursorView& cursor() const { return cursor_; }
  int presents() const { return presents_; }
  // With this on, the frame shown is kept at every key wait (including the one that
  // found the script empty), so that a test can look at the screen at each key.
  void keepFramesAtKeyWaits(bool keep = true) { keepFrames_ = keep; }
  const std::vector<ShownFrame>& framesAtKeyWaits() const { return frames_; }
  int bells() const { return bells_; }

 private:
  std::deque<Key> keys_;
  int keyWaitingQueries_ = 0;
  uint64_t now_ = 0;
  uint64_t clockStep_ = kDefaultClockStep;
  int sleeps_ = 0;
  ScreenCells screen_{};
  CursorView cursor_;
  int presents_ = 0;
  int bells_ = 0;
  bool keepFrames_ = false;
  std::vector<ShownFrame> frames_;
};

}  // namespace tivelka

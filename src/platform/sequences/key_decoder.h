#pragma once
// Turns the bytes a terminal sends for keystrokes into PC keys: a state machine over
// ESC, CSI (with the xterm modifier parameter), SS3, the Linux console's function
// keys, UTF-8 text and bracketed paste. Partial sequences are kept across reads; a
// lone ESC becomes the Esc key once no byte has followed it for the ESC delay. Time
// is passed in, so tests drive it with a fake clock.

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "base/key.h"

namespace tivelka {

// Modifier bits as the xterm modifier parameter carries them (parameter - 1).
namespace modifier {
inline constexpr uint8_t kShift = 1;
inline constexpr uint8_t kAlt = 2;
inline constexpr uint8_t kCtrl = 4;
inline constexpr uint8_t kMeta = 8;  // treated as Alt
}  // namespace modifier

inline constexpr uint64_t kDefaultEscDelayMicros = 30'000;
// A bracketed paste whose end marker has not come after this long is taken as ended.
inline constexpr uint64_t kPasteIdleMicros = 1'000'000;

class KeyDecoder {
 public:
  explicit KeyDecoder(uint64_t escDelayMicros = kDefaultEscDelayMicros)
      : escDelayMicros_(escDelayMicros) {}

  // Decodes bytes that arrived at `now`. `heldModifiers` are the modifier keys held
  // at that moment as far as the terminal can tell (the Linux console reports them);
  // they apply to keys whose spelling carries no modifier of its own.
  void feed(std::string_view bytes, uint64_t now, uint8_t heldModifiers = 0);

  // When the pending input has to be resolved without further bytes, if it has to.
  std::optional<uint64_t> deadline() const;
  // Resolves the pending input if its deadline has passed: a lone ESC becomes Esc,
  // an unfinished sequence is dropped.
  void expire(uint64_t now);

  bool hasKey() const { return !keys_.empty(); }
  std::size_t keysWaiting() const { return keys_.size(); }
  // The oldest decoded key; only when `hasKey`.
  Key takeKey();

  // Forgets decoded keys and partial input.
  void clear();

 private:
  enum class State { ground, escape, csi, csiBracket, ss3, utf8, paste, pasteEnd };

  void step(uint8_t byte);
  void onGround(uint8_t byte);
  void onEscape(uint8_t byte);
  void onCsi(uint8_t byte);
  void onCsiBracket(uint8_t byte);
  void onSs3(uint8_t byte);
  void onUtf8(uint8_t byte);
  void onPaste(uint8_t byte);
  void onPasteEnd(uint8_t byte);

  void startSequence(State state);
  void collectParameter(uint8_t byte);
  void finishCsi(uint8_t final);
  void finishSs3(uint8_t final);
  uint8_t modifiersOf(int parameter) const;
  void emitFinalKey(uint8_t final, uint8_t modifiers);
  void startUtf8(uint8_t lead, bool alt);
  void finishCodePoint(char32_t code);
  void pasteByte(uint8_t byte);
  // Leaves a sequence that a byte broke off, then handles that byte afresh.
  void abandonAndRedo(uint8_t byte);
  State restState() const { return inPaste_ ? State::paste : State::ground; }

  void emit(Key key) { keys_.push_back(key); }
  void emitByte(uint8_t byte);
  void emitNamed(int namedKey, uint8_t modifiers);

  static constexpr int kMaxParameters = 4;

  uint64_t escDelayMicros_;
  std::deque<Key> keys_;
  State state_ = State::ground;
  bool inPaste_ = false;
  bool pasteAfterCr_ = false;
  uint64_t lastByteTime_ = 0;
  uint8_t held_ = 0;

  // The sequence being read.
  int parameters_[kMaxParameters] = {};
  int parameterCount_ = 0;
  bool sequenceIgnored_ = false;  // private marker or intermediate byte: a report, not a key
  bool sequenceStarted_ = false;  // a parameter or intermediate byte has come
  int pasteEndMatched_ = 0;
  char utf8_[4] = {};
  int utf8Length_ = 0;
  bool utf8Alt_ = false;
};

}  // namespace tivelka

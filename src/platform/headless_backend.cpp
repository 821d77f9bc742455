/*
 * Drives a run from a prepared key script and records what it shows, without a terminal or any
 * real waiting. Text and scripts are turned into keys on one queue, which `takeKey` empties from
 * the front. The last presented screen and cursor are kept as copies, and `takeKey` can store that
 * pair as a frame. Time is a plain counter that moves on when it is queried, slept on or advanced
 * by hand.
 */
#include "platform/headless_backend.h"

#include <array>
#include <string>

namespace tivelka {

namespace {

struct NamedKey {
  std::string_view name;
  Key key;
};

constexpr std::array kNamedKeys{
    NamedKey{"Enter", keys::kEnter},       NamedKey{"Esc", keys::kEsc},
    NamedKey{"Tab", keys::kTab},           NamedKey{"Backspace", keys::kBackspace},
    NamedKey{"F1", keys::kF1},             NamedKey{"F2", keys::kF2},
    NamedKey{"F3", keys::kF3},             NamedKey{"F4", keys::kF4},
    NamedKey{"F5", keys::kF5},             NamedKey{"F6", keys::kF6},
    NamedKey{"F7", keys::kF7},             NamedKey{"F8", keys::kF8},
    NamedKey{"F9", keys::kF9},             NamedKey{"F10", keys::kF10},
    NamedKey{"ShiftF2", keys::kShiftF2},   NamedKey{"AltX", keys::kAltX},
    NamedKey{"Up", keys::kUp},             NamedKey{"Down", keys::kDown},
    NamedKey{"Left", keys::kLeft},         NamedKey{"Right", keys::kRight},
    NamedKey{"Home", keys::kHome},         NamedKey{"End", keys::kEnd},
    NamedKey{"PgUp", keys::kPgUp},         NamedKey{"PgDn", keys::kPgDn},
    NamedKey{"Ins", keys::kIns},           NamedKey{"Del", keys::kDel},
    NamedKey{"CtrlPgUp", keys::kCtrlPgUp}, NamedKey{"CtrlPgDn", keys::kCtrlPgDn},
    NamedKey{"CtrlIns", keys::kCtrlIns},   NamedKey{"CtrlDel", keys::kCtrlDel},
    NamedKey{"CtrlF8", keys::kCtrlF8},     NamedKey{"ShiftF8", keys::kShiftF8},
    NamedKey{"CtrlF9", keys::kCtrlF9},
};

Key keyByName(std::string_view name) {
  constexpr std::string_view kShiftPrefix = "Shift+";
  // "Shift+Right" looks up "Right" by recursion and applies Shift to the result.
  if (name.starts_with(kShiftPrefix))
    return keys::shifted(keyByName(name.substr(kShiftPrefix.size())));
  for (const NamedKey& named : kNamedKeys)
    if (named.name == name) return named.key;
  throw std::invalid_argument("unknown key name in a key script: " + std::string(name));
}

}  // namespace

void HeadlessBackend::present(const ScreenCells& screen, const CursorView& cursor) {
  screen_ = screen;
  cursor_ = cursor;
  ++presents_;
}

bool HeadlessBackend::keyWaiting() {
  ++keyWaitingQueries_;
  return !keys_.empty();
}

Key HeadlessBackend::takeKey() {
  // Done before the empty check, or the last screen of a run would be missing.
  if (keepFrames_) frames_.push_back(ShownFrame{screen_, cursor_});
  if (keys_.empty()) throw KeyScriptExhausted();
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

uint64_t HeadlessBackend::nowMicroseconds() {
  // Answers the time before the step: from 0 with a step of 1000, queries give 0, 1000, 2000.
  const uint64_t now = now_;
  now_ += clockStep_;
  return now;
}

void HeadlessBackend::sleepUntil(uint64_t deadline) {
  ++sleeps_;
  // A deadline already passed leaves the clock alone, so sleeping cannot turn it back.
  if (deadline > now_) now_ = deadline;
}

void HeadlessBackend::pushKeys(std::initializer_list<Key> keys) {
  for (Key key : keys) pushKey(key);
}

void HeadlessBackend::typeText(std::string_view cp866) {
  for (char byte : cp866) pushKey(keys::typed(static_cast<uint8_t>(byte)));
}

void HeadlessBackend::typeScript(std::string_view cp866) {
  while (!cp866.empty()) {
    // Tested before the single brace, which would take "{{" for the start of a name.
    if (cp866.starts_with("{{")) {
      pushKey(keys::typed('{'));
      cp866.remove_prefix(2);
    } else if (cp866.front() == '{') {
      const size_t close = cp866.find('}');
      if (close == std::string_view::npos)
        throw std::invalid_argument("unclosed key name in a key script");
      // In "{Up}x" `close` is 3: the name is the 2 characters after the brace, and 4 are removed,
      // leaving "x".
      pushKey(keyByName(cp866.substr(1, close - 1)));
      cp866.remove_prefix(close + 1);
    } else {
      pushKey(keys::typed(static_cast<uint8_t>(cp866.front())));
      cp866.remove_prefix(1);
    }
  }
}

}  // namespace tivelka

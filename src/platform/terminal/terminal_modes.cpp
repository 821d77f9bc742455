#include "platform/terminal/terminal_modes.h"

#include <algorithm>
#include <string>

namespace tivelka {
namespace {

// A reply longer than this is taken for something else.
constexpr std::size_t kMaxReplyLength = 48;

constexpr std::string_view kAlternateScreen = "\x1b[?1049h";
constexpr std::string_view kNormalScreen = "\x1b[?1049l";
// OSC 12 sets the cursor colour, OSC 112 gives the terminal's own back.
constexpr std::string_view kLightGreyCursor = "\x1b]12;rgb:aa/aa/aa\x1b\\";
constexpr std::string_view kOwnCursorColor = "\x1b]112\x1b\\";
// Default colours and the terminal's own cursor shape.
constexpr std::string_view kDefaultLook = "\x1b[0m\x1b[0 q";

// Default colours and the user's cursor, the modes reversed, then the screen cleared
// for the last screen's text (there is no alternate screen to leave).
constexpr std::string_view kLinuxConsoleLeave =
    "\x1b[0m\x1b[?0c\x1b[?25h\x1b[?2004l\x1b[?7h\x1b[H\x1b[2J";

void appendMode(std::string& out, int mode, bool set) {
  out += "\x1b[?";
  out += std::to_string(mode);
  out += set ? 'h' : 'l';
}

ModeState stateOfReply(unsigned value) {
  switch (value) {
    case 1: return ModeState::set;
    case 2: return ModeState::reset;
    case 3: return ModeState::permanentlySet;
    case 4: return ModeState::permanentlyReset;
    default: return ModeState::notRecognised;
  }
}

// What putting `mode` back takes, given the terminal's answer.
void appendRestore(std::string& out, int mode, ModeState answer, bool usuallySet) {
  switch (answer) {
    case ModeState::set: appendMode(out, mode, true); break;
    case ModeState::reset: appendMode(out, mode, false); break;
    case ModeState::permanentlySet:
    case ModeState::permanentlyReset: break;  // the terminal never changed it
    case ModeState::unanswered:
    case ModeState::notRecognised: appendMode(out, mode, usuallySet); break;
  }
}

std::size_t indexOfMode(int mode) {
  std::size_t index = 0;
  while (index < kSessionModeCount && kSessionModes[index].number != mode) ++index;
  return index;
}

// The alternate screen and the modes the screen needs.
std::string screenModes() {
  std::string modes(kAlternateScreen);
  for (std::size_t i = kSessionModeCount; i-- > 0;)
    if (kSessionModes[i].changedOnEntering)
      appendMode(modes, kSessionModes[i].number, kSessionModes[i].setWhileRunning);
  return modes;
}

bool isParameterByte(char c) { return (c >= '0' && c <= '9') || c == ';'; }

}  // namespace

std::string modeQueries() {
  std::string queries;
  for (const SessionMode& mode : kSessionModes) queries += "\x1b[?" + std::to_string(mode.number) + "$p";
  return queries + "\x1b[c";
}

void ModeReplies::feed(std::string_view bytes) {
  pending_.append(bytes);
  std::size_t at = 0;
  while (at < pending_.size()) {
    if (complete_ || pending_[at] != '\x1b') {
      other_ += pending_[at++];
      continue;
    }
    std::string_view rest = std::string_view(pending_).substr(at);
    std::size_t length = 0;
    Match found = match(rest.substr(0, std::min(rest.size(), kMaxReplyLength)), length);
    if (found == Match::partial && rest.size() < kMaxReplyLength) break;
    if (found != Match::reply) {
      other_ += pending_[at++];  // not a reply: the ESC and what follows are input
      continue;
    }
    at += length;
  }
  pending_.erase(0, at);
}

ModeReplies::Match ModeReplies::match(std::string_view sequence, std::size_t& length) {
  // ESC [ ? then parameters, then $ y (a mode's state) or c (device attributes).
  constexpr std::string_view kStart = "\x1b[?";
  if (sequence.size() < kStart.size()) return kStart.starts_with(sequence) ? Match::partial : Match::no;
  if (!sequence.starts_with(kStart)) return Match::no;
  std::size_t end = kStart.size();
  while (end < sequence.size() && isParameterByte(sequence[end])) ++end;
  if (end == sequence.size()) return Match::partial;
  std::string_view parameters = sequence.substr(kStart.size(), end - kStart.size());
  if (sequence[end] == 'c') {
    length = end + 1;
    complete_ = true;
    return Match::reply;
  }
  if (sequence[end] != '$') return Match::no;
  if (end + 1 == sequence.size()) return Match::partial;
  if (sequence[end + 1] != 'y') return Match::no;
  length = end + 2;
  std::size_t semicolon = parameters.find(';');
  if (semicolon == std::string_view::npos || semicolon == 0 || semicolon + 1 == parameters.size() ||
      parameters.find(';', semicolon + 1) != std::string_view::npos || parameters.size() > 12)
    return Match::no;
  unsigned mode = 0, value = 0;
  for (char c : parameters.substr(0, semicolon)) mode = mode * 10 + unsigned(c - '0');
  for (char c : parameters.substr(semicolon + 1)) value = value * 10 + unsigned(c - '0');
  std::size_t index = indexOfMode(static_cast<int>(mode));
  if (index < kSessionModeCount) answers_[index] = stateOfReply(value);
  return Match::reply;
}

std::string ModeReplies::takeOtherInput() {
  std::string input = std::move(other_) + pending_;
  other_.clear();
  pending_.clear();
  return input;
}

std::string linuxConsoleEnterModes() { return screenModes(); }

std::string xtermEnterModes() { return screenModes() += kLightGreyCursor; }

std::string xtermLeaveModes(const ModeAnswers& answers) {
  std::string modes(kDefaultLook);
  modes += kOwnCursorColor;
  for (std::size_t i = 0; i < kSessionModeCount; ++i)
    appendRestore(modes, kSessionModes[i].number, answers[i], kSessionModes[i].usuallySet);
  return modes += kNormalScreen;
}

std::string_view linuxConsoleLeaveModes() { return kLinuxConsoleLeave; }

}  // namespace tivelka

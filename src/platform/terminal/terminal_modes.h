#pragma once
// The terminal modes the session changes and how they are put back. The user's own
// terminal may have had any of them set or reset (Alt sending ESC, bracketed paste),
// so before changing them the session asks the terminal for each one's state
// (DECRQM: CSI ? Pm $ p, answered CSI ? Pm ; Ps $ y) and then for its device
// attributes (DA1: CSI c), which every terminal answers: that reply ends the wait.
// On leaving each mode goes back to what the terminal answered; a mode it did not
// report goes to the usual default.
//
//   send(modeQueries());
//   ModeReplies replies;
//   while (!replies.complete() && before the deadline) replies.feed(read());
//   enter = xtermEnterModes(); leave = xtermLeaveModes(replies.answers());
//   keys = replies.takeOtherInput();  // typed meanwhile: not lost

#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace tivelka {

// What a mode query found out.
enum class ModeState { unanswered, notRecognised, set, reset, permanentlySet, permanentlyReset };

// A private mode the session queries. The screen writes its last column without
// wrapping, takes pastes as one piece and reads Alt as ESC; it hides and shows the
// cursor with every frame, so that one is only put back.
struct SessionMode {
  int number;
  bool changedOnEntering;
  bool setWhileRunning;
  bool usuallySet;  // what it is put back to where the terminal does not say
};
// In the order they are put back; entered in the reverse order.
inline constexpr SessionMode kSessionModes[] = {
    {25, false, false, true},     // cursor visible
    {1036, true, true, false},    // Alt sends ESC
    {2004, true, true, false},    // bracketed paste
    {7, true, false, true},       // auto-wrap
};
inline constexpr std::size_t kSessionModeCount = std::size(kSessionModes);

// Answers in the order of kSessionModes.
using ModeAnswers = std::array<ModeState, kSessionModeCount>;

// A DECRQM query for every session mode, then DA1.
std::string modeQueries();

// Picks the replies to the queries out of what the terminal sends; everything else
// (keys typed meanwhile) is kept in order for the key decoder.
class ModeReplies {
 public:
  void feed(std::string_view bytes);
  // The device attributes reply has come: no more answers will.
  bool complete() const { return complete_; }
  const ModeAnswers& answers() const { return answers_; }
  // The bytes that were not replies, an unfinished sequence at the end included.
  std::string takeOtherInput();

 private:
  // Whether `sequence` (starting with ESC) is a reply or may still become one.
  enum class Match { reply, partial, no };
  // `length` is set to the reply's length.
  Match match(std::string_view sequence, std::size_t& length);

  ModeAnswers answers_{};
  bool complete_ = false;
  std::string pending_;  // the start of what may be a reply
  std::string other_;
};

// The alternate screen and the modes the screen needs, and the cursor in light grey
// (a terminal draws an underline cursor in its own cursor colour, which may not
// show on blue).
std::string xtermEnterModes();
// Default colours, cursor shape and colour, each mode put back, the normal screen.
std::string xtermLeaveModes(const ModeAnswers& answers);

// The Linux console is not asked (it knows no mode queries, nor cursor colours):
// the same modes are set and reset explicitly, and having no alternate screen it is
// cleared on leaving.
std::string linuxConsoleEnterModes();
std::string_view linuxConsoleLeaveModes();

}  // namespace tivelka

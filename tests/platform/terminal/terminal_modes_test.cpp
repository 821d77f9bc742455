/*
 * Checks how terminal modes are asked for, switched on and put back. Reply bytes are fed in as
 * they arrive; recognised ones become the answers for modes 25, 1036, 2004 and 7, the rest is
 * handed back as input, and the answers then decide the sequence sent on leaving. No terminal is
 * involved, as all the tests work on strings.
 */
#include "platform/terminal/terminal_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tivelka {
namespace {

using S = ModeState;

std::string printable(std::string_view bytes) {
  std::string text;
  for (char c : bytes) text += c == '\x1b' ? std::string("ESC") : std::string(1, c);
  return text;
}

// The device attributes request comes last because practically every terminal answers it, even one
// that ignores the mode queries. Its reply therefore marks the end of the answers.
TEST(TerminalModes, QueriesAskForEveryModeThenTheDeviceAttributes) {
  EXPECT_EQ(printable(modeQueries()),
            printable("\x1b[?25$p\x1b[?1036$p\x1b[?2004$p\x1b[?7$p\x1b[c"));
  EXPECT_EQ(printable(xtermEnterModes()),
            printable("\x1b[?1049h\x1b[?7l\x1b[?2004h\x1b[?1036h\x1b]12;rgb:aa/aa/aa\x1b\\"));
}

// Only the device attributes reply completes the exchange. What follows it is input, even a
// well-formed mode reply, as in the case with typed keys. A valid reply for a mode that was not
// asked about, 1049, is swallowed, whereas malformed, unfinished or overlong sequences come back
// unchanged so that no typed byte is lost.
TEST(TerminalModes, RepliesAreTakenAndEverythingElseIsInput) {
  struct Case {
    const char* what;
    std::vector<std::string> reads;
    bool complete;
    ModeAnswers answers;  // 25, 1036, 2004, 7
    std::string otherInput;
  } cases[] = {
      {"every mode answered",
       {"\x1b[?25;1$y\x1b[?1036;2$y\x1b[?2004;2$y\x1b[?7;1$y\x1b[?64;1;2;6;9;15;18;21;22c"},
       true, {S::set, S::reset, S::reset, S::set}, ""},
      {"permanent and unknown states",
       {"\x1b[?25;3$y\x1b[?1036;0$y\x1b[?2004;4$y\x1b[?7;9$y\x1b[?62c"},
       true, {S::permanentlySet, S::notRecognised, S::permanentlyReset, S::notRecognised}, ""},
      {"only the device attributes", {"\x1b[?1;2c"}, true, {}, ""},
      {"nothing answered", {}, false, {}, ""},
      {"keys typed around the replies",
       {"a\x1b[A\x1b", "\x1b[?1036;1$y\x1bOP\x1b[?62c", "z\x1b[?25;2$y"},
       true, {S::unanswered, S::set, S::unanswered, S::unanswered}, "a\x1b[A\x1b\x1bOPz\x1b[?25;2$y"},
      {"replies split between reads",
       {"\x1b", "[?20", "04;1$", "y\x1b[?6", "2c"},
       true, {S::unanswered, S::unanswered, S::set, S::unanswered}, ""},
      {"other modes and malformed replies",
       {"\x1b[?1049;1$y\x1b[?1036$y\x1b[?2004;1;2$y\x1b[?;1$y\x1b[?7;$y\x1b[?7;1$x"},
       false, {}, "\x1b[?1036$y\x1b[?2004;1;2$y\x1b[?;1$y\x1b[?7;$y\x1b[?7;1$x"},
      {"an unfinished reply when the wait ends", {"\x1b[?1036;1"}, false, {}, "\x1b[?1036;1"},
      {"an endless parameter list",
       {"\x1b[?" + std::string(60, '1')}, false, {}, "\x1b[?" + std::string(60, '1')},
  };
  for (const Case& c : cases) {
    ModeReplies replies;
    for (const std::string& bytes : c.reads) replies.feed(bytes);
    EXPECT_EQ(replies.complete(), c.complete) << c.what;
    EXPECT_EQ(replies.answers(), c.answers) << c.what;
    EXPECT_EQ(printable(replies.takeOtherInput()), printable(c.otherInput)) << c.what;
  }
}

// Each mode is decided by itself: set or reset is restored as answered, and an unanswered or
// unrecognised mode gets its default. The alternate screen is left last, after style, cursor
// colour and modes.
TEST(TerminalModes, LeavingPutsBackWhatTheTerminalAnswered) {
  struct Case {
    ModeAnswers answers;  // 25, 1036, 2004, 7
    const char* modes;
  } cases[] = {
      {{}, "\x1b[?25h\x1b[?1036l\x1b[?2004l\x1b[?7h"},  // no answers: the usual defaults
      {{S::reset, S::set, S::set, S::reset}, "\x1b[?25l\x1b[?1036h\x1b[?2004h\x1b[?7l"},
      {{S::set, S::reset, S::reset, S::set}, "\x1b[?25h\x1b[?1036l\x1b[?2004l\x1b[?7h"},
      // What the terminal cannot change is left alone; what it does not know gets the default.
      {{S::permanentlySet, S::permanentlyReset, S::notRecognised, S::set}, "\x1b[?2004l\x1b[?7h"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(printable(xtermLeaveModes(c.answers)),
              printable(std::string("\x1b[0m\x1b[0 q\x1b]112\x1b\\") + c.modes + "\x1b[?1049l"));
}

}  // namespace
}  // namespace tivelka

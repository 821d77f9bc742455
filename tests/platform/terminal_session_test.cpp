/*
 * Checks how terminalSettingsFrom turns a terminal name and a delay text, either of which may be
 * null, into a terminal kind and an escape delay.
 */
#include "platform/terminal_session.h"

#include <gtest/gtest.h>

namespace tivelka {
namespace {

TEST(TerminalSettings, KindAndEscDelayFromTheEnvironment) {
  // The delay text counts milliseconds: "50" gives 50'000 us. 0 and 1000 are still taken; 1001, a
  // sign, a unit or an overflow gives the default.
  struct Case {
    const char* term;
    const char* delay;
    TerminalKind kind;
    uint64_t escDelayMicros;
  } cases[] = {
      {"linux", nullptr, TerminalKind::linuxConsole, kDefaultEscDelayMicros},
      {"linux-16color", "", TerminalKind::linuxConsole, kDefaultEscDelayMicros},
      {"xterm-256color", "50", TerminalKind::xterm, 50'000},
      {"tmux-256color", "0", TerminalKind::xterm, 0},
      {"linuxish", "1000", TerminalKind::xterm, 1'000'000},
      {nullptr, "1001", TerminalKind::xterm, kDefaultEscDelayMicros},
      {"vt100", "-5", TerminalKind::xterm, kDefaultEscDelayMicros},
      {"vt100", "25ms", TerminalKind::xterm, kDefaultEscDelayMicros},
      {"vt100", "99999999999999999999", TerminalKind::xterm, kDefaultEscDelayMicros},
  };
  for (const Case& c : cases) {
    TerminalSettings settings = terminalSettingsFrom(c.term, c.delay);
    EXPECT_EQ(settings.kind, c.kind) << (c.term ? c.term : "null");
    EXPECT_EQ(settings.escDelayMicros, c.escDelayMicros) << (c.delay ? c.delay : "null");
  }
}

}  // namespace
}  // namespace tivelka

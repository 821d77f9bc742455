#include "platform/web/browser_turns.h"

#include <gtest/gtest.h>

namespace tivelka {
namespace {

// Turns of `length` us, each after as much running as the rule allows; returns the
// running time the rule settles on.
uint64_t settledRun(BrowserTurns& turns, uint64_t length, uint64_t& now) {
  for (int turn = 0; turn < 40; ++turn) {
    while (!turns.due(now)) now += 100;
    turns.turnTaken(now, now + length);
    now += length;
  }
  return turns.runBetweenTurns();
}

TEST(BrowserTurns, TheRunKeepsSevenEighthsOfTheTimeBetweenOneAndTwoFrames) {
  struct Case {
    uint64_t turn;
    uint64_t run;
  } cases[] = {
      {500, kShortestRunBetweenTurnsMicroseconds},   // a graphics card draws the frames
      {4'000, 28'000},                               // the processor does
      {60'000, kLongestRunBetweenTurnsMicroseconds}, // WebGL on the processor
  };
  for (const Case& c : cases) {
    BrowserTurns turns;
    uint64_t now = 1'000'000;
    EXPECT_EQ(settledRun(turns, c.turn, now), c.run) << c.turn;
  }
}

TEST(BrowserTurns, OneSlowTurnOrAWaitForAKeyDoesNotSetThePace) {
  BrowserTurns turns;
  uint64_t now = 1'000'000;
  settledRun(turns, 1'000, now);
  turns.turnTaken(now, now + 100'000);  // a collection of garbage
  now += 100'000;
  EXPECT_LE(turns.runBetweenTurns(), kLongestRunBetweenTurnsMicroseconds);
  EXPECT_EQ(settledRun(turns, 1'000, now), kShortestRunBetweenTurnsMicroseconds);

  // A wait of a second is no frame: the run after it goes on at the same pace.
  turns.waited(now + 1'000'000);
  EXPECT_FALSE(turns.due(now + 1'000'000 + kShortestRunBetweenTurnsMicroseconds - 1));
  EXPECT_TRUE(turns.due(now + 1'000'000 + kShortestRunBetweenTurnsMicroseconds));
}

}  // namespace
}  // namespace tivelka

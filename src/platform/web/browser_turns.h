#pragma once
// How often a running program hands the browser a turn. The program runs in a worker
// of the page's, and keys, frames and the page's questions reach it only in a turn.
// A turn is short there (a message or two), but it may take longer (a paste, a
// download of every file, a collection of garbage): the program runs one frame's time
// between two turns, and longer where turns are slow, so that the run keeps seven
// eighths of the time; but never more than two frames' time, so that the screen still
// moves and Esc still stops a run within about a frame of the slower screen.

#include <algorithm>
#include <cstdint>

namespace tivelka {

inline constexpr uint64_t kShortestRunBetweenTurnsMicroseconds = 16'000;
inline constexpr uint64_t kLongestRunBetweenTurnsMicroseconds = 33'000;
// The run's time between two turns, in the browser's turns: seven for each one.
inline constexpr uint64_t kRunPerTurnTime = 7;

class BrowserTurns {
 public:
  // Whether the program, running since `now`, should give the browser a turn.
  bool due(uint64_t now) const { return now - turnEnded_ >= runBetweenTurns(); }

  // A turn that began at `began` has ended at `ended`. Waits for keys and sleeps are
  // turns too, but no measure of the browser's frames.
  void turnTaken(uint64_t began, uint64_t ended) {
    const uint64_t length = ended - began;
    // A running mean over some four turns, so that one slow turn (a collection of
    // garbage, say) does not slow the screen down for long.
    fourTurns_ = fourTurns_ - fourTurns_ / 4 + length;
    turnEnded_ = ended;
  }
  void waited(uint64_t ended) { turnEnded_ = ended; }

  uint64_t runBetweenTurns() const {
    return std::clamp(kRunPerTurnTime * fourTurns_ / 4, kShortestRunBetweenTurnsMicroseconds,
                      kLongestRunBetweenTurnsMicroseconds);
  }

 private:
  uint64_t turnEnded_ = 0;
  uint64_t fourTurns_ = 0;  // four times the mean length of a turn
};

}  // namespace tivelka

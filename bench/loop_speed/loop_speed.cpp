// The decoded run loop alone, built alike for this machine and for the browser: the
// counting loops of speed_programs.h run in stretches as long as an interactive run's
// quiet ones, nothing around them. What the browser build makes of the same loop is
// the most that a run in the browser can reach; web/loop_speed.mjs sets the two side
// by side.
//   tivelka_loop_speed [ROUNDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "../speed_programs.h"
#include "machine/decoded_run.h"
#include "platform/console.h"

namespace tivelka {
namespace {

// Through a pointer, as the interactive run calls it: never inlined, so that each
// stretch is a call of its own (which is also what lets the browser's engine replace
// the code it started with by its optimised code).
[[gnu::noinline]] uint64_t runStretch(MachineState& machine, DecodedProgram& program,
                                      uint64_t steps) {
  DecodedRunHooks hooks;
  return runDecoded(machine, program, hooks, steps);
}
uint64_t (*volatile const stretch)(MachineState&, DecodedProgram&, uint64_t) = runStretch;

uint64_t runCountingLoops(const MemoryCells& memory) {
  MachineState machine;
  machine.memory = memory;
  startRun(machine);
  DecodedProgram program(machine.memory);
  uint64_t steps = 0;
  while (machine.status == statusRunning) steps += stretch(machine, program, kMaxClockStride);
  return steps;
}

}  // namespace
}  // namespace tivelka

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 8;
  const tivelka::MemoryCells memory = tivelka::assembledProgram(tivelka::kCountingLoopsSource);
  for (int round = 1; round <= rounds; ++round) {
    const auto started = std::chrono::steady_clock::now();
    const uint64_t steps = tivelka::runCountingLoops(memory);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("round %d: %llu instructions, %.3f s, %.1f million instructions a second\n",
                round, static_cast<unsigned long long>(steps), seconds, steps / seconds / 1e6);
    std::fflush(stdout);
  }
  return 0;
}

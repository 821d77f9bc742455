#include <benchmark/benchmark.h>

#include "machine/instruction_set.h"

namespace tivelka {
namespace {

// LDA, ADD, AND, STA, JMP round and round: a counter that wraps below 400h.
MachineState tightLoop() {
  MachineState state;
  state.memory[0x00] = 0x010;
  state.memory[0x10] = 0x030;  // LDA 30
  state.memory[0x11] = 0xA31;  // ADD 31
  state.memory[0x12] = 0x832;  // AND 32
  state.memory[0x13] = 0x130;  // STA 30
  state.memory[0x14] = 0x410;  // JMP 10
  state.memory[0x31] = 0x001;
  state.memory[0x32] = 0x3FF;
  return state;
}

void machineTightLoop(benchmark::State& bench) {
  constexpr uint64_t kSteps = 10'000'000;
  MachineState state = tightLoop();
  MachineHooks hooks;
  startRun(state);
  for (auto _ : bench) {
    uint64_t steps = runSteps(state, hooks, kSteps);
    benchmark::DoNotOptimize(steps);
    if (state.status != statusRunning) bench.SkipWithError("the loop stopped");
  }
  bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations() * kSteps));
}
BENCHMARK(machineTightLoop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tivelka

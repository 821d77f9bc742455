// Interactive runs as the user starts them with F9: the processor-state window kept
// up to date, the board written, the keyboard looked at after every instruction, on a
// console with a real clock. Beside them, the same programs through the batch core.

#include <benchmark/benchmark.h>

#include <chrono>
#include <initializer_list>
#include <optional>

#include "bench_editor.h"
#include "screens/machine/display_board.h"
#include "machine/instruction_set.h"
#include "screens/machine/run_control.h"
#include "platform/console_backend.h"
#include "shell/application.h"
#include "translate/number_notation.h"

namespace tivelka {
namespace {

// A terminal that shows nothing, never has a key waiting during the run and answers
// the result box at once.
class QuietBackend : public ConsoleBackend {
 public:
  void present(const ScreenCells&, const CursorView&) override { ++presents; }
  bool keyWaiting() override { return false; }
  Key takeKey() override { return Key{13, 0x1C}; }
  uint64_t nowMicroseconds() override {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
  }
  void sleepUntil(uint64_t) override {}
  void bell() override {}
  int presents = 0;
};

MemoryCells programAt10(std::initializer_list<uint16_t> program,
                        std::initializer_list<std::pair<int, uint16_t>> data) {
  MemoryCells memory{};
  memory[0] = 0x010;
  int at = 0x10;
  for (uint16_t word : program) memory[at++] = word;
  for (auto [cell, word] : data) memory[cell] = word;
  return memory;
}

// Two nested counting loops, about 8.4 million instructions, nothing printed.
MemoryCells countingLoops() {
  return programAt10({0x040, 0xA41, 0xD11, 0x042, 0xA41, 0x142, 0xD10, 0xF00},
                     {{0x40, 0xFFF}, {0x41, 0x001}, {0x42, 0xFFF}});
}

// 2049 rounds of six instructions, one of them IPRT.
MemoryCells printingLoop() {
  return programAt10({0x042, 0xA41, 0x142, 0xC00, 0xCFF, 0xD10, 0xF00},
                     {{0x41, 0x001}, {0x42, 0xFFF}});
}

uint64_t stepsOf(const MemoryCells& memory) {
  MachineState machine;
  machine.memory = memory;
  MachineHooks hooks;
  return runProgramToEnd(machine, hooks, ~uint64_t(0));
}

// With `breakpointCell` the run checks a breakpoint at every instruction; put it on a
// cell the program never reaches to measure what the check costs.
void interactiveRun(benchmark::State& bench, const MemoryCells& memory,
                    std::optional<uint8_t> breakpointCell = std::nullopt) {
  QuietBackend backend;
  Application app(backend);
  Windows windows = app.windows();
  drawProcessorWindow(windows);
  drawDisplayBoard(windows);
  MachineState machine;
  ProcessorWindow processorWindow;
  MemoryEditor memoryEditor;
  if (breakpointCell) memoryEditor.breakpoints.set(*breakpointCell);
  BenchEditor editor("\x1A");
  RunContext context{windows, machine, processorWindow, memoryEditor, editor,
                     app.warningBoxes.notTranslated};
  for (auto _ : bench) {
    machine.memory = memory;
    runProgram(context, textView);
    if (machine.status != statusFinished) bench.SkipWithError("the program did not finish");
  }
  bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations() * stepsOf(memory)));
  bench.counters["presents"] = backend.presents;
}

// The batch core with hooks like the batch run's: lines formatted for the output.
struct FormattingHooks : MachineHooks {
  std::size_t bytes = 0;
  void boardOutput(BoardOperation, uint16_t accumulator) {
    bytes += formatInteger(accumulator).size() + 1;
  }
};

void batchCoreRun(benchmark::State& bench, const MemoryCells& memory) {
  MachineState machine;
  FormattingHooks hooks;
  for (auto _ : bench) {
    machine.memory = memory;
    runProgramToEnd(machine, hooks, ~uint64_t(0));
    benchmark::DoNotOptimize(hooks.bytes);
  }
  bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations() * stepsOf(memory)));
}

void interactiveRunCountingLoops(benchmark::State& bench) { interactiveRun(bench, countingLoops()); }
void interactiveRunCountingLoopsWithBreakpoint(benchmark::State& bench) {
  interactiveRun(bench, countingLoops(), 0xFF);
}
void batchCoreCountingLoops(benchmark::State& bench) { batchCoreRun(bench, countingLoops()); }
void interactiveRunPrintingLoop(benchmark::State& bench) { interactiveRun(bench, printingLoop()); }
void batchCorePrintingLoop(benchmark::State& bench) { batchCoreRun(bench, printingLoop()); }

BENCHMARK(interactiveRunCountingLoops)->Unit(benchmark::kMillisecond);
BENCHMARK(interactiveRunCountingLoopsWithBreakpoint)->Unit(benchmark::kMillisecond);
BENCHMARK(batchCoreCountingLoops)->Unit(benchmark::kMillisecond);
BENCHMARK(interactiveRunPrintingLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(batchCorePrintingLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tivelka

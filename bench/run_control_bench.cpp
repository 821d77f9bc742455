// Interactive runs as the user starts them with F9, in text view and in code view:
// the processor-state window kept up to date, the board written, the keyboard looked
// at after every instruction, on a console with a real clock. Beside them, in the same
// run, "tivelka run" of the same programs (bench/speed_programs.h), the batch figure
// that an interactive run is measured against.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "bench_editor.h"
#include "files/formats/memory_image.h"
#include "screens/machine/display_board.h"
#include "machine/instruction_set.h"
#include "screens/machine/run_control.h"
#include "platform/console_backend.h"
#include "shell/application.h"
#include "speed_programs.h"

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

uint64_t stepsOf(const MemoryCells& memory) {
  MachineState machine;
  machine.memory = memory;
  MachineHooks hooks;
  return runProgramToEnd(machine, hooks, ~uint64_t(0));
}

// With `breakpointCell` the run has a breakpoint; put it on a cell the program never
// reaches to measure what having one costs.
void interactiveRun(benchmark::State& bench, std::string_view source, RunView view,
                    std::optional<uint8_t> breakpointCell = std::nullopt) {
  const MemoryCells memory = assembledProgram(source);
  QuietBackend backend;
  Application app(backend);
  Windows windows = app.windows();
  drawProcessorWindow(windows);
  drawDisplayBoard(windows);
  MachineState machine;
  RunRecord runRecord;
  MemoryEditor memoryEditor;
  BenchEditor editor("\x1A");
  if (breakpointCell) editor.markedCells = {*breakpointCell};
  Breakpoints breakpoints;
  RunContext context{windows, machine, runRecord, memoryEditor, editor,
                     app.warningBoxes.notTranslated, breakpoints};
  for (auto _ : bench) {
    machine.memory = memory;
    runProgram(context, view);
    if (machine.status != statusFinished) bench.SkipWithError("the program did not finish");
  }
  bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations() * stepsOf(memory)));
  bench.counters["presents"] = backend.presents;
}

// The whole "tivelka run" process on the program's image, its lines to /dev/null.
void batchRunProcess(benchmark::State& bench, std::string_view source) {
  const MemoryCells memory = assembledProgram(source);
  const std::filesystem::path image =
      std::filesystem::temp_directory_path() /
      ("tivelka_run_bench_" + std::to_string(::getpid()) + ".ZKB");
  std::ofstream(image, std::ios::binary) << memoryImageBytes(memory);
  const std::string command = std::string(TIVELKA_BINARY) + " run " + image.string() +
                              " --max-steps 1000000000 >/dev/null 2>&1";
  for (auto _ : bench) {
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) bench.SkipWithError("unexpected exit");
  }
  bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations() * stepsOf(memory)));
  std::filesystem::remove(image);
}

// F9 in text view with no breakpoint and with one the program never reaches, side by side.
void interactiveRunCountingLoops(benchmark::State& bench) {
  interactiveRun(bench, kCountingLoopsSource, textView);
}
void interactiveRunCountingLoopsWithBreakpoint(benchmark::State& bench) {
  interactiveRun(bench, kCountingLoopsSource, textView, 0xF0);
}

BENCHMARK(interactiveRunCountingLoops)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(interactiveRunCountingLoopsWithBreakpoint)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(interactiveRun, countingLoopsTextView, kCountingLoopsSource, textView)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(interactiveRun, countingLoopsCodeView, kCountingLoopsSource, codeView)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(batchRunProcess, countingLoops, kCountingLoopsSource)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(interactiveRun, printingLoopTextView, kPrintingLoopSource, textView)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(interactiveRun, printingLoopCodeView, kPrintingLoopSource, codeView)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(batchRunProcess, printingLoop, kPrintingLoopSource)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(interactiveRun, sweepingStoresCodeView, kSweepingStoresSource, codeView)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(batchRunProcess, sweepingStores, kSweepingStoresSource)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace tivelka

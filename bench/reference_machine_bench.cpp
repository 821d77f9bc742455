// The yardstick of the batch core: the plain reference interpreter of
// tests/support/reference_machine.h beside the run that "tivelka run" makes of the
// same program in the same process. Before timing, the board
// lines of both must be the same.
//
// `bench/machine_speed.sh` counts the host instructions of both under callgrind.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "../tests/support/reference_machine.h"
#include "batch/batch_run.h"
#include "speed_programs.h"
#include "translate/number_notation.h"

namespace tivelka {
namespace {

constexpr std::size_t kFlushSize = 1 << 18;

// The board's lines, collected, and handed to `sink` whenever they fill the buffer.
struct ReferenceBoard {
  std::string lines;
  std::string* kept = nullptr;  // everything, for the comparison
  std::FILE* sink = nullptr;

  void flush() {
    if (kept != nullptr) *kept += lines;
    if (sink != nullptr) std::fwrite(lines.data(), 1, lines.size(), sink);
    lines.clear();
  }
  void line(const std::string& text) {
    lines += text;
    lines += '\n';
    if (lines.size() > kFlushSize) flush();
  }
};

// The reference interpreter's world for the speed programs: board lines formatted as
// the batch run formats them; no keys, no step limit.
struct ReferenceWorld {
  ReferenceBoard& lines;
  static constexpr bool kLimited = false;
  void board(BoardOperation operation, uint16_t accumulator) {
    switch (operation) {
      case boardInteger: lines.line(formatInteger(accumulator)); break;
      case boardReal: lines.line(formatReal(accumulator)); break;
      case boardHex: lines.line(formatHexWord(accumulator)); break;
      case boardBinary: lines.line(formatBinary(accumulator)); break;
      case boardClear: break;
    }
  }
  void bell() {}
  std::optional<Key> key() { return std::nullopt; }
};

// Runs from the entry point to HLT, an error or the end of memory; returns the
// number of instructions executed.
[[gnu::noinline]] uint64_t referenceRun(MemoryCells memory, ReferenceBoard& board) {
  ReferenceWorld world{board};
  return test::referenceRun(memory, 0, world).steps;
}

// Through the product's batch run, its lines to `stream`.
[[gnu::noinline]] void productRun(const MemoryCells& memory, std::FILE* stream) {
  MachineState machine;
  machine.memory = memory;
  RunRequest request;
  request.stepLimit = ~uint64_t(0);
  request.inputText = "";
  BufferedOutput output(stream);
  runBatchProgram(machine, output, request, {});
  output.flush();
}

std::string productLines(const MemoryCells& memory) {
  std::FILE* stream = std::tmpfile();
  productRun(memory, stream);
  std::string lines;
  std::rewind(stream);
  char block[1 << 16];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, stream)) > 0;)
    lines.append(block, got);
  std::fclose(stream);
  return lines;
}

std::string referenceLines(const MemoryCells& memory) {
  std::string kept;
  ReferenceBoard board;
  board.kept = &kept;
  referenceRun(memory, board);
  board.flush();
  return kept;
}

std::FILE* nullOutput() {
  static std::FILE* stream = std::fopen("/dev/null", "w");
  return stream;
}

void referenceInterpreter(benchmark::State& bench, std::string_view source) {
  const MemoryCells memory = assembledProgram(source);
  uint64_t steps = 0;
  ReferenceBoard board;
  board.sink = nullOutput();
  for (auto _ : bench) {
    steps = referenceRun(memory, board);
    board.flush();
  }
  bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations() * steps));
  bench.counters["steps"] = static_cast<double>(steps);
}

void batchRun(benchmark::State& bench, std::string_view source) {
  const MemoryCells memory = assembledProgram(source);
  if (productLines(memory) != referenceLines(memory)) {
    bench.SkipWithError("the board lines differ from the reference interpreter's");
    return;
  }
  ReferenceBoard counting;
  const uint64_t steps = referenceRun(memory, counting);
  for (auto _ : bench) productRun(memory, nullOutput());
  bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations() * steps));
  bench.counters["steps"] = static_cast<double>(steps);
}

BENCHMARK_CAPTURE(referenceInterpreter, countingLoops, kCountingLoopsSource)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(batchRun, countingLoops, kCountingLoopsSource)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(referenceInterpreter, sweepingStores, kSweepingStoresSource)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(batchRun, sweepingStores, kSweepingStoresSource)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(referenceInterpreter, printingLoop, kPrintingLoopSource)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(batchRun, printingLoop, kPrintingLoopSource)
    ->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tivelka

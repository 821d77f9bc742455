// The yardstick of the batch core: a plain interpreter of the machine (a switch over
// the operation code in a loop, the registers in locals, the same memory and the
// same word conversions, no checks but the switch), beside the run that "tivelka
// run" makes of the same program in the same process. Before timing, the board
// lines of both must be the same.
//
// `bench/machine_speed.sh` counts the host instructions of both under callgrind.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "machine/instruction_set.h"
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

// Runs from the entry point to HLT, an error or the end of memory; returns the
// number of instructions executed. Rounds reals and integers as the machine does.
[[gnu::noinline]] uint64_t referenceRun(MemoryCells memory, ReferenceBoard& board) {
  uint16_t accumulator = 0;
  unsigned at = memory[0] & 0xFF;
  uint64_t steps = 0;
  for (;;) {
    const uint16_t word = memory[at];
    const uint8_t operand = static_cast<uint8_t>(word);
    const uint16_t value = memory[operand];
    ++steps;
    unsigned next = at + 1;
    switch ((word >> 8) & 0xF) {
      case 0x0: accumulator = value; break;
      case 0x1: memory[operand] = accumulator; break;
      case 0x2: {
        EncodedReal result = realSum(accumulator, value);
        accumulator = result.word;
        if (result.overflow) return steps;
        break;
      }
      case 0x3:
        switch (operand) {
          case 0x00: accumulator ^= kSignBit; break;
          case 0x01: accumulator &= 0x7FF; break;
          case 0x10: accumulator >>= 1; break;
          case 0x11: accumulator = static_cast<uint16_t>((accumulator << 1) & kWordMask); break;
          default: break;
        }
        break;
      case 0x4: next = operand; break;
      case 0x5: {
        EncodedReal result = realProduct(accumulator, value);
        accumulator = result.word;
        if (result.overflow) return steps;
        break;
      }
      case 0x6: {
        RealParts a = decodeReal(accumulator);
        if (a.mantissa == 0) return steps;
        EncodedReal result = reciprocalOf(a);
        accumulator = result.word;
        if (result.overflow) return steps;
        break;
      }
      case 0x7: accumulator |= value; break;
      case 0x8: accumulator &= value; break;
      case 0x9: accumulator ^= kWordMask; break;
      case 0xA: {
        int sum = decodeInteger(accumulator) + decodeInteger(value);
        if (!integerInRange(sum)) return steps;
        accumulator = integerWord(sum);
        break;
      }
      case 0xB: {
        int product = decodeInteger(accumulator) * decodeInteger(value);
        if (!integerInRange(product)) return steps;
        accumulator = integerWord(product);
        break;
      }
      case 0xC:
        switch (operand) {
          case boardInteger: board.line(formatInteger(accumulator)); break;
          case boardReal: board.line(formatReal(accumulator)); break;
          case boardHex: board.line(formatHexWord(accumulator)); break;
          case boardBinary: board.line(formatBinary(accumulator)); break;
          default: break;  // CLT, BELL and ROLL do nothing here; IN has no keys
        }
        break;
      case 0xD:
        if (decodeInteger(accumulator) <= 0) next = operand;
        break;
      case 0xE:
        if (decodeInteger(accumulator) == 0) next = operand;
        break;
      default: return steps;
    }
    if (next > 0xFF) return steps;
    at = next;
  }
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

// The translator's whole-text operations: both assembler passes over a source of the
// largest size a file may have, and the listing of a full memory image.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "bench_editor.h"
#include "editor/editor_port.h"
#include "platform/headless_backend.h"
#include "translate/assembler.h"
#include "translate/disassembler.h"
#include "screens/translate/translation_commands.h"

namespace tivelka {
namespace {

constexpr std::size_t kLargestSource = 20000;

// A program of 250 cells, every line labelled and commented, with blank and comment
// lines between, filled to exactly the largest file size.
std::string largestSource() {
  std::string text;
  for (int cell = 1; text.size() < kLargestSource - 200 && cell <= 250; ++cell) {
    std::string n = std::to_string(cell);
    switch (cell % 5) {
      case 0: text += "CELL" + n + ": LDA (DATA" + std::to_string(cell - 5) + ") ; load the operand"; break;
      case 1: text += "CELL" + n + ": ADD (CELL" + n + ")   ; add it to the running total"; break;
      case 2: text += "CELL" + n + ": JPNP CELL" + n + "    ; go round again while positive"; break;
      case 3: text += "DATA" + std::to_string(cell - 3) + ": DW R2E-1, -5 ; two constants"; ++cell; break;
      default: text += "CELL" + n + ": IPRT            ; show the accumulator"; break;
    }
    text += "\r\n; ------------------------------------------------------------\r\n\r\n";
  }
  text += "LAST: DS 1\r\n";
  while (text.size() < kLargestSource - 1) text += text.size() % 70 ? ' ' : ';';
  text += kEndOfText;
  return text;
}

void assembleLargestSource(benchmark::State& state) {
  const std::string source = largestSource();
  if (source.size() != kLargestSource || !assembleSource(source).succeeded()) {
    state.SkipWithError("the benchmark source does not translate");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(assembleSource(source));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
BENCHMARK(assembleLargestSource);

MemoryCells randomImage() {
  std::mt19937 random(7);
  MemoryCells memory{};
  for (uint16_t& cell : memory) cell = static_cast<uint16_t>(random() & 0xFFF);
  memory[0] = 100;  // data before the entry, instructions after
  return memory;
}

void disassembleFullImage(benchmark::State& state) {
  const MemoryCells memory = randomImage();
  for (auto _ : state) benchmark::DoNotOptimize(disassembleMemory(memory));
}
BENCHMARK(disassembleFullImage);

// The command as the user runs it: the information box, the gauge at every statement,
// the key wait.
void compileLargestSourceWithBox(benchmark::State& state) {
  HeadlessBackend backend;
  Console console(backend);
  WindowStack stack;
  Windows windows(console, stack);
  BenchEditor editor(largestSource());
  MachineState machine;
  MemoryEditor codeEditor;
  Breakpoints breakpoints;
  for (auto _ : state) {
    backend.pushKey(Key{13, 0x1C});
    benchmark::DoNotOptimize(compileSource(windows, editor, machine, codeEditor, breakpoints));
  }
}
BENCHMARK(compileLargestSourceWithBox);

}  // namespace
}  // namespace tivelka

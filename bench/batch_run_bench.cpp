// The whole "tivelka run" process: start-up, loading the image, 100 million
// instructions and the output, as a teacher's script would see it.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/formats/memory_image.h"

namespace tivelka {
namespace {

constexpr int64_t kSteps = 100'000'000;

// Writes the program (from cell 10) as an image and runs it again and again.
void runProgram(benchmark::State& bench, const char* name, std::initializer_list<uint16_t> program) {
  MemoryCells memory{};
  memory[0x00] = 0x010;
  uint8_t at = 0x10;
  for (uint16_t word : program) memory[at++] = word;
  memory[0x31] = 0x001;
  memory[0x32] = 0x3FF;
  std::filesystem::path image = std::filesystem::temp_directory_path() /
                                (std::string(name) + std::to_string(::getpid()) + ".ZKB");
  std::ofstream(image, std::ios::binary) << memoryImageBytes(memory);
  std::string command = std::string(TIVELKA_BINARY) + " run " + image.string() + " --max-steps " +
                        std::to_string(kSteps) + " >/dev/null 2>&1";
  for (auto _ : bench) {
    int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 4) bench.SkipWithError("unexpected exit");
  }
  bench.SetItemsProcessed(bench.iterations() * kSteps);
  std::filesystem::remove(image);
}

// LDA 30, ADD 31, AND 32, STA 30, JMP 10: nothing printed.
void batchRunTightLoop(benchmark::State& bench) {
  runProgram(bench, "tivelka_bench_tight", {0x030, 0xA31, 0x832, 0x130, 0x410});
}
BENCHMARK(batchRunTightLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same loop with IPRT: 20 million lines on standard output.
void batchRunPrintingLoop(benchmark::State& bench) {
  runProgram(bench, "tivelka_bench_print", {0x030, 0xA31, 0x832, 0x130, 0xC00, 0x410});
}
BENCHMARK(batchRunPrintingLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace tivelka

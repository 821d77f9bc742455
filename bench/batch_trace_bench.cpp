// "tivelka run --trace" of 10 million instructions written to a file: the whole
// process as a teacher's script would run it, with the bytes written per second.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tivelka {
namespace {

constexpr int64_t kSteps = 10'000'000;

// LDA (A), ADD (B), AND (M), STA (A), JMP L: a loop of source lines, nothing printed.
constexpr const char* kLoop = "ENT\nL: LDA (A)\nADD (B)\nAND (M)\nSTA (A)\nJMP L\n"
                              "A: DW 0\nB: DW 1\nM: DW H3FF\n";

void traceInto(benchmark::State& bench, const std::string& output) {
  namespace fs = std::filesystem;
  fs::path source = fs::temp_directory_path() / ("tivelka_trace" + std::to_string(::getpid()) + ".zks");
  std::ofstream(source) << kLoop;
  std::string command = std::string(TIVELKA_BINARY) + " run " + source.string() +
                        " --trace --max-steps " + std::to_string(kSteps) + " >" + output +
                        " 2>/dev/null";
  int64_t bytes = 0;
  for (auto _ : bench) {
    int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 4) bench.SkipWithError("unexpected exit");
    std::error_code error;
    if (output != "/dev/null") bytes += static_cast<int64_t>(fs::file_size(output, error));
  }
  bench.SetItemsProcessed(bench.iterations() * kSteps);
  if (bytes > 0) bench.SetBytesProcessed(bytes);
  fs::remove(source);
}

void batchTraceToDevNull(benchmark::State& bench) { traceInto(bench, "/dev/null"); }
BENCHMARK(batchTraceToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void batchTraceToFile(benchmark::State& bench) {
  std::string file = (std::filesystem::temp_directory_path() /
                      ("tivelka_trace" + std::to_string(::getpid()) + ".txt"))
                         .string();
  traceInto(bench, file);
  std::filesystem::remove(file);
}
BENCHMARK(batchTraceToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace tivelka

// "tivelka grade" on a class of 1,000 programs and a task of 10 cases: reading and
// translating every file, the 10,000 runs and the report, on one thread and on all
// of the machine's; either every program halts, or one in ten runs on without end
// until the step limit of 100,000 instructions.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "batch/grade_report.h"
#include "batch/grade_runner.h"
#include "batch/grade_task.h"

namespace tivelka {
namespace {

constexpr int kPupils = 1000;
constexpr int kCases = 10;

std::string taskText() {
  std::string text = "title = \"Сумма двух ячеек и код клавиши\"\nmax-steps = 100000\n";
  for (int i = 0; i < kCases; ++i) {
    int a = i * 37 - 100, b = 250 - i * 11;
    char key = static_cast<char>('A' + i);
    text += "[[case]]\nname = \"случай " + std::to_string(i + 1) + "\"\nset = [\"20=" +
            std::to_string(a) + "\", \"21=" + std::to_string(b) + "\"]\nkeys = \"" + key +
            "\"\nboard = [" + std::to_string(a + b) + ", " + std::to_string(int(key)) + "]\n";
  }
  return text;
}

// Each pupil's own file: a comment with the number, the sum, the key, and for every
// tenth (when some loop) an endless loop instead of the halt.
std::string pupilText(int pupil, bool someLoop) {
  std::string ending = someLoop && pupil % 10 == 9 ? "LOOP:   JMP LOOP\r\n" : "        HLT\r\n";
  return "ENT\r\n; ученик " + std::to_string(pupil) +
         "\r\n        LDA (A)\r\n        ADD (B)\r\n        IPRT\r\n        IN\r\n        IPRT\r\n" +
         ending + "        DS 25\r\nA:      DW 0\r\nB:      DW 0\r\n";
}

class GradedClass {
 public:
  explicit GradedClass(bool someLoop) {
    root_ = std::filesystem::temp_directory_path() /
            ("tivelka_grade_bench_" + std::to_string(someLoop) + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_);
    for (int i = 0; i < kPupils; ++i) {
      pupils_.push_back((root_ / ("P" + std::to_string(1000 + i) + ".ZKS")).string());
      std::ofstream(pupils_.back(), std::ios::binary) << pupilText(i, someLoop);
    }
    task_ = *parseGradeTask(taskText(), "task.toml").task;
  }
  ~GradedClass() { std::filesystem::remove_all(root_); }
  const GradeTask& task() const { return task_; }
  const std::vector<std::string>& pupils() const { return pupils_; }

 private:
  std::filesystem::path root_;
  std::vector<std::string> pupils_;
  GradeTask task_;
};

void gradingAClass(benchmark::State& state) {
  static const GradedClass allHalt(false), someLoop(true);
  const GradedClass& graded = state.range(1) ? someLoop : allHalt;
  unsigned threads = state.range(0) == 0 ? std::thread::hardware_concurrency() : unsigned(state.range(0));
  std::size_t passed = 0;
  for (auto _ : state) {
    std::vector<PupilVerdict> verdicts = gradeClass(graded.task(), graded.pupils(), threads);
    std::string report = gradeReport(graded.task(), verdicts);
    benchmark::DoNotOptimize(report.data());
    passed = 0;
    for (const PupilVerdict& verdict : verdicts) passed += verdict.passed() ? 1 : 0;
  }
  state.counters["threads"] = threads;
  state.counters["passed"] = double(passed);
  state.SetItemsProcessed(state.iterations() * kPupils * kCases);
}
// Threads (1: the work of one core; 0: all of the machine's), and whether some loop.
BENCHMARK(gradingAClass)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"threads", "loopers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tivelka

// "tivelka grade" on a class of 1,000 programs and a task of 10 cases: reading and
// translating every file, the 10,000 runs and the report, on one thread and on all
// of the machine's; either every program halts, or one in ten runs on without end
// until a step limit of 100,000 instructions, or 7 in 100 run on until the default
// limit of 10,000,000. Then the pupils of a folder of 10,000 files found, and the
// speed of the grader's runs on loops of its slowest instructions, which the bounds
// of a task file (batch/grade_task.h) are chosen by.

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
#include "batch/pupil_files.h"
#include "translate/assembler.h"

namespace tivelka {
namespace {

constexpr int kPupils = 1000;
constexpr int kCases = 10;

enum class Loopers { none, oneInTen, sevenInAHundred };

std::string taskText(Loopers loopers) {
  std::string text = "title = \"Сумма двух ячеек и код клавиши\"\n";
  if (loopers != Loopers::sevenInAHundred) text += "max-steps = 100000\n";
  for (int i = 0; i < kCases; ++i) {
    int a = i * 37 - 100, b = 250 - i * 11;
    char key = static_cast<char>('A' + i);
    text += "[[case]]\nname = \"случай " + std::to_string(i + 1) + "\"\nset = [\"20=" +
            std::to_string(a) + "\", \"21=" + std::to_string(b) + "\"]\nkeys = \"" + key +
            "\"\nboard = [" + std::to_string(a + b) + ", " + std::to_string(int(key)) + "]\n";
  }
  return text;
}

// Each pupil's own file: a comment with the number, the sum, the key, and for the
// pupils that loop an endless loop instead of the halt.
std::string pupilText(int pupil, Loopers loopers) {
  bool loops = loopers == Loopers::oneInTen ? pupil % 10 == 9
                                            : loopers == Loopers::sevenInAHundred && pupil % 100 < 7;
  std::string ending = loops ? "LOOP:   JMP LOOP\r\n" : "        HLT\r\n";
  return "ENT\r\n; ученик " + std::to_string(pupil) +
         "\r\n        LDA (A)\r\n        ADD (B)\r\n        IPRT\r\n        IN\r\n        IPRT\r\n" +
         ending + "        DS 25\r\nA:      DW 0\r\nB:      DW 0\r\n";
}

class GradedClass {
 public:
  explicit GradedClass(Loopers loopers) {
    root_ = std::filesystem::temp_directory_path() /
            ("tivelka_grade_bench_" + std::to_string(int(loopers)) + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_);
    for (int i = 0; i < kPupils; ++i) {
      pupils_.push_back((root_ / ("P" + std::to_string(1000 + i) + ".ZKS")).string());
      std::ofstream(pupils_.back(), std::ios::binary) << pupilText(i, loopers);
    }
    task_ = *parseGradeTask(taskText(loopers), "task.toml").task;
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
  static const GradedClass allHalt(Loopers::none), someLoop(Loopers::oneInTen),
      someLoopLong(Loopers::sevenInAHundred);
  const GradedClass& graded =
      state.range(1) == 0 ? allHalt : state.range(1) == 1 ? someLoop : someLoopLong;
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
// Threads (1: the work of one core; 0: all of the machine's), and which loop: none,
// one in ten to 100,000 steps, 7 in 100 to the default limit.
BENCHMARK(gradingAClass)
    ->ArgsProduct({{1, 0}, {0, 1, 2}})
    ->ArgNames({"threads", "loopers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The pupils of a folder of 10,000 programs (and as many other files), sorted.
void findingAFolderOfPupils(benchmark::State& state) {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tivelka_grade_folder_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  for (int i = 0; i < 10000; ++i) {
    std::ofstream(folder / ("Ученик" + std::to_string(99999 - i) + ".zks")) << "ENT\r\nHLT\r\n";
    std::ofstream(folder / ("note" + std::to_string(i) + ".txt")) << "x";
  }
  PosixFileSystem files;
  std::size_t found = 0;
  for (auto _ : state) found = pupilFiles(files, {folder.string()}).paths.size();
  std::filesystem::remove_all(folder);
  state.counters["found"] = double(found);
}
BENCHMARK(findingAFolderOfPupils)->Unit(benchmark::kMillisecond)->UseRealTime();

// Instructions a second of the grader's runs on a loop of a hundred copies of one
// instruction and a jump back, to the largest step limit of a task file.
void gradedLoopSpeed(benchmark::State& state, std::string_view instruction) {
  std::string source = "ENT\r\nLDA (R1)\r\nL: ";
  for (int i = 0; i < 100; ++i) source += std::string(instruction) + "\r\n";
  source += "JMP L\r\nX: DW 1\r\nZ: DW 0\r\nRZ: DW R0E0\r\nR1: DW R1E0\r\nONE: DW 1\r\n\x1A";
  AssemblyResult assembled = assembleSource(source);
  if (!assembled.succeeded()) {
    state.SkipWithError("the loop does not translate");
    return;
  }
  GradeTask task;
  task.stepLimit = kLargestTaskStepLimit;
  task.timeLimitSeconds = kLargestTimeLimitSeconds;
  GradeCase looping;
  looping.name = "loop";
  uint64_t steps = 0;
  for (auto _ : state) steps += runCase(assembled.memory, looping, task).steps;
  state.counters["steps_per_second"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(gradedLoopSpeed, lda, "LDA (X)")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(gradedLoopSpeed, sta, "STA (Z)")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(gradedLoopSpeed, radd, "RADD (RZ)")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(gradedLoopSpeed, rmul, "RMUL (R1)")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(gradedLoopSpeed, mult, "MULT (ONE)")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(gradedLoopSpeed, div, "1DIV")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(gradedLoopSpeed, clt, "CLT")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(gradedLoopSpeed, bell, "BELL")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tivelka

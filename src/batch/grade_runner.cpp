#include "batch/grade_runner.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <system_error>
#include <thread>

#include "machine/decoded_run.h"
#include "machine/run_messages.h"
#include "base/cp866.h"
#include "batch/batch_files.h"
#include "batch/batch_input.h"
#include "batch/batch_output.h"
#include "batch/batch_run.h"
#include "translate/number_notation.h"

namespace tivelka {
namespace {

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string boardLineNumber(std::size_t index) { return "строка табло " + std::to_string(index + 1); }

// Compares each board line with the expected one as it comes and stops the run at
// the first that differs, so that a program printing without end costs no more than
// its first wrong line. IN reads the case's keys.
struct GradingHooks : DecodedRunHooks {
  const std::vector<std::string>& expected;
  BatchInput input;
  std::size_t matchedLines = 0;
  std::string wrongLine;  // the reason, once a line has differed

  GradingHooks(const std::vector<std::string>& lines, const std::string& keys)
      : expected(lines), input(BatchInput::fromText(keys)) {}

  bool endLoopNow() const { return !wrongLine.empty(); }
  void boardOutput(BoardOperation operation, uint16_t accumulator) {
    std::optional<std::string> line = batchBoardLine(operation, accumulator);
    if (!line || !wrongLine.empty()) return;
    if (matchedLines == expected.size()) {
      wrongLine = boardLineNumber(matchedLines) + ": лишняя, пришло " + quoted(*line);
    } else if (*line != expected[matchedLines]) {
      wrongLine = boardLineNumber(matchedLines) + ": ожидалось " + quoted(expected[matchedLines]) +
                  ", пришло " + quoted(*line);
    } else {
      ++matchedLines;
    }
  }
  std::optional<Key> readKey() { return input.nextKey(); }
};

GradedRunEnd endOf(const MachineState& machine, bool inputRanOut) {
  if (inputRanOut) return GradedRunEnd::inputRanOut;
  switch (machine.status) {
    case statusOverflow: return GradedRunEnd::overflow;
    case statusDivideByZero: return GradedRunEnd::divisionByZero;
    case statusFinished: return GradedRunEnd::finished;
    default: return GradedRunEnd::stepLimit;
  }
}

// The end as a run reports it on standard error.
std::string endMessage(GradedRunEnd end, uint64_t stepLimit) {
  switch (end) {
    case GradedRunEnd::finished: return cp866ToUtf8(withoutLeadingBlanks(runShortMessage(statusFinished)));
    case GradedRunEnd::overflow: return cp866ToUtf8(withoutLeadingBlanks(runShortMessage(statusOverflow)));
    case GradedRunEnd::divisionByZero:
      return cp866ToUtf8(withoutLeadingBlanks(runShortMessage(statusDivideByZero)));
    case GradedRunEnd::inputRanOut: return std::string(kNoInputMessage);
    case GradedRunEnd::stepLimit: break;
  }
  return stepLimitMessage("max-steps = " + std::to_string(stepLimit));
}

std::string cellReason(uint8_t cell, uint16_t expected, uint16_t found) {
  auto shown = [](uint16_t word) { return formatInteger(word) + " (" + formatHexWord(word) + ")"; };
  return "ячейка " + formatHexByte(cell) + ": ожидалось " + shown(expected) + ", в ней " +
         shown(found);
}

// Why the run differs from the case: its first wrong board line, then its end, then
// a missing line, then a cell; nothing when it passes.
std::string reasonOfRun(const MemoryCells& program, const GradeCase& graded, uint64_t stepLimit) {
  MachineState machine;
  machine.memory = program;
  for (auto [cell, word] : graded.cellsToSet) machine.memory[cell] = word;
  GradingHooks hooks(graded.boardLines, graded.keys);
  runDecodedToEnd(machine, hooks, stepLimit);
  if (!hooks.wrongLine.empty()) return hooks.wrongLine;
  GradedRunEnd end = endOf(machine, hooks.input.ranOut());
  if (end != graded.end)
    return "конец выполнения " + quoted(endMessage(end, stepLimit)) + ", ожидался " +
           quoted(endMessage(graded.end, stepLimit));
  if (hooks.matchedLines < graded.boardLines.size())
    return boardLineNumber(hooks.matchedLines) + ": ожидалось " +
           quoted(graded.boardLines[hooks.matchedLines]) + ", строки нет";
  for (auto [cell, word] : graded.cellsAfter)
    if (machine.memory[cell] != word) return cellReason(cell, word, machine.memory[cell]);
  return {};
}

}  // namespace

std::size_t PupilVerdict::passedCases() const {
  return static_cast<std::size_t>(
      std::count_if(cases.begin(), cases.end(), [](const CaseVerdict& c) { return c.passed; }));
}

PupilVerdict gradePupil(const GradeTask& task, const std::string& path) {
  PupilVerdict verdict{path, {}};
  FileProblem problem;
  std::optional<MemoryCells> program = readProgramMemory(path, problem);
  for (const GradeCase& graded : task.cases) {
    std::string reason = program ? reasonOfRun(*program, graded, task.stepLimit) : problem.text;
    bool passed = reason.empty();
    verdict.cases.push_back({passed, std::move(reason)});
  }
  return verdict;
}

std::vector<PupilVerdict> gradeClass(const GradeTask& task, const std::vector<std::string>& pupils,
                                     unsigned threads) {
  std::vector<PupilVerdict> verdicts(pupils.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < pupils.size();)
      verdicts[i] = gradePupil(task, pupils[i]);
  };
  std::vector<std::thread> helpers;
  std::size_t wanted = std::min<std::size_t>(std::max(threads, 1u), pupils.size());
  for (std::size_t i = 1; i < wanted; ++i) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads then; this one works on all the same
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  return verdicts;
}

}  // namespace tivelka

/*
 * Runs programs on a task's cases and judges them. gradeClass shares the pupils out to threads,
 * gradePupil reads a file, gradeProgram goes through the cases, and runCase sets up a machine, has
 * runWithinBounds drive it and turns the outcome into a reason, an empty one meaning a pass.
 * GradingHooks judges board lines during the run; the end, missing lines and cells are looked at
 * afterwards. Threads share the task and the paths for reading and write separate verdicts.
 * matchingPrograms needs finished verdicts, as it compares the images and source keys stored in
 * them.
 */
#include "batch/grade_runner.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "base/cp866.h"
#include "batch/batch_input.h"
#include "batch/batch_output.h"
#include "batch/batch_run.h"
#include "batch/board_lines.h"
#include "files/formats/memory_image.h"
#include "machine/decoded_run.h"
#include "machine/run_messages.h"
#include "platform/cpu_clock.h"
#include "translate/number_notation.h"

namespace tivelka {
namespace {

// The run looks at the clock between slices of this many instructions: a few
// milliseconds of the slowest instruction, nothing against the time limit.
constexpr uint64_t kTimeCheckSteps = 1 << 20;

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string boardLineNumber(std::size_t index) { return "строка табло " + std::to_string(index + 1); }

// Compares each board line with the expected one as it comes and stops the run at
// the first that differs, so that a program printing without end costs no more than
// its first wrong line; or, when lines are kept, once enough have come. IN reads the
// case's keys.
struct GradingHooks : DecodedRunHooks {
  const std::vector<std::string>& expected;
  BatchInput input;
  // Also the index of the expected line to compare next; it stops growing at the first wrong line.
  std::size_t matchedLines = 0;
  std::string wrongLine;  // the reason, once a line has differed
  std::size_t linesToKeep;
  std::vector<std::string> kept;

  GradingHooks(const std::vector<std::string>& lines, const std::string& keys, std::size_t keep)
      : expected(lines), input(BatchInput::fromText(keys)), linesToKeep(keep) {}

  // Without kept lines the first wrong line ends the run. With them only their number counts, so
  // that a caller can show what came after a wrong line.
  bool endLoopNow() const {
    return linesToKeep == 0 ? !wrongLine.empty() : kept.size() >= linesToKeep;
  }
  void boardOutput(BoardOperation operation, uint16_t accumulator) {
    std::optional<std::string> line = batchBoardLine(operation, accumulator);
    if (!line) return;
    if (kept.size() < linesToKeep) kept.push_back(*line);
    if (!wrongLine.empty()) return;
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

GradedRunEnd endOf(const MachineState& machine, bool inputRanOut, bool outOfTime) {
  // A run that lacked a key is marked interrupted, just like one at the step limit, so the input
  // has to be asked before the status.
  if (inputRanOut) return GradedRunEnd::inputRanOut;
  switch (machine.status) {
    case statusOverflow: return GradedRunEnd::overflow;
    case statusDivideByZero: return GradedRunEnd::divisionByZero;
    case statusFinished: return GradedRunEnd::finished;
    // A run stopped at a board line also comes out here as stepLimit; runCase tells it apart with
    // stoppedAtLine.
    default: return outOfTime ? GradedRunEnd::timeLimit : GradedRunEnd::stepLimit;
  }
}

std::string machineEndMessage(RunStatus status) {
  return cp866ToUtf8(withoutLeadingBlanks(runShortMessage(status)));
}

std::string cellReason(uint8_t cell, uint16_t expected, uint16_t found) {
  auto shown = [](uint16_t word) { return formatInteger(word) + " (" + formatHexWord(word) + ")"; };
  return "ячейка " + formatHexByte(cell) + ": ожидалось " + shown(expected) + ", в ней " +
         shown(found);
}

// Runs in slices until the run ends, the hooks end it, the step limit is reached or
// the thread's processor time passes the task's limit; true for the last. The clock
// is first read after the first slice, so that the many runs that end within it
// never ask for it (the slice's few milliseconds are nothing to the limit).
bool runWithinBounds(MachineState& machine, GradingHooks& hooks, const GradeTask& task,
                     uint64_t& steps) {
  startRun(machine);
  DecodedProgram program(machine.memory);
  std::optional<uint64_t> started;
  const uint64_t allowed = uint64_t(task.timeLimitSeconds) * 1'000'000u;
  steps = 0;
  while (machine.status == statusRunning && steps < task.stepLimit && !hooks.endLoopNow()) {
    // The last slice is cut to what is left: a limit of 3,000,000 gives 1,048,576 twice and then
    // 902,848.
    uint64_t slice = std::min(kTimeCheckSteps, task.stepLimit - steps);
    uint64_t done = runDecoded(machine, program, hooks, slice);
    steps += done;
    if (done < slice || machine.status != statusRunning) break;  // ended, or IN found no key
    // The processor time of this thread alone, so pupils graded at the same moment do not use up
    // each other's limit.
    uint64_t now = threadCpuMicroseconds();
    if (!started) started = now;
    if (now - *started >= allowed) {
      machine.status = statusInterrupted;
      return true;
    }
  }
  // Gives the stops that are not the machine's own (step limit, board line, missing key) one
  // status, on which endOf and runCase rely.
  if (machine.status == statusRunning) machine.status = statusInterrupted;
  return false;
}

// The why of a run that has no wrong line: its end, then a missing line, then a cell.
std::string reasonAfterLines(const CaseRun& run, const GradeCase& graded, const GradeTask& task,
                             std::size_t matchedLines) {
  // The end comes first, since a run that ended too early can lack lines and cell values for that
  // reason alone. A bound that was reached is told by its message only, without the expected end.
  if (run.end != graded.end) {
    if (run.end == GradedRunEnd::stepLimit || run.end == GradedRunEnd::timeLimit)
      return graderEndMessage(run.end, task);
    return "конец выполнения " + quoted(graderEndMessage(run.end, task)) + ", ожидался " +
           quoted(graderEndMessage(graded.end, task));
  }
  if (matchedLines < graded.boardLines.size())
    return boardLineNumber(matchedLines) + ": ожидалось " + quoted(graded.boardLines[matchedLines]) +
           ", строки нет";
  for (auto [cell, word] : graded.cellsAfter)
    if (run.memory[cell] != word) return cellReason(cell, word, run.memory[cell]);
  return {};
}

// Nothing but zeros after cell 0, which holds the entry point.
bool holdsNothing(const MemoryCells& memory) {
  return std::all_of(memory.begin() + 1, memory.end(), [](uint16_t word) { return word == 0; });
}

// The smallest index of each index's group, found with halving.
std::size_t rootOf(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

}  // namespace

CaseRun runCase(const MemoryCells& program, const GradeCase& graded, const GradeTask& task,
                std::size_t linesToKeep) {
  MachineState machine;
  // A copy, so that what one case writes does not reach the next. The case's cells then replace
  // the program's words, which must happen before runWithinBounds decodes the memory.
  machine.memory = program;
  for (auto [cell, word] : graded.cellsToSet) machine.memory[cell] = word;
  GradingHooks hooks(graded.boardLines, graded.keys, linesToKeep);
  CaseRun run;
  bool outOfTime = runWithinBounds(machine, hooks, task, run.steps);
  run.end = endOf(machine, hooks.input.ranOut(), outOfTime);
  // The hooks' wish to stop also holds for a run that ended by itself after a wrong line, so the
  // status must be interrupted and the time limit and missing input ruled out.
  run.stoppedAtLine = hooks.endLoopNow() && machine.status == statusInterrupted && !outOfTime &&
                      !hooks.input.ranOut();
  // Filled in before the reason is made, because reasonAfterLines reads run.end and run.memory.
  run.memory = machine.memory;
  run.lines = std::move(hooks.kept);
  if (!hooks.wrongLine.empty())
    run.reason = hooks.wrongLine;
  else if (!run.stoppedAtLine)
    run.reason = reasonAfterLines(run, graded, task, hooks.matchedLines);
  return run;
}

std::string graderEndMessage(GradedRunEnd end, const GradeTask& task) {
  switch (end) {
    case GradedRunEnd::finished: return machineEndMessage(statusFinished);
    case GradedRunEnd::overflow: return machineEndMessage(statusOverflow);
    case GradedRunEnd::divisionByZero: return machineEndMessage(statusDivideByZero);
    case GradedRunEnd::inputRanOut: return std::string(kNoInputMessage);
    case GradedRunEnd::timeLimit:
      return "превышено время: программа шла дольше " + std::to_string(task.timeLimitSeconds) +
             " с";
    case GradedRunEnd::stepLimit: break;
  }
  return "программа не остановилась за " + std::to_string(task.stepLimit) + " команд";
}

std::size_t PupilVerdict::passedCases() const {
  return static_cast<std::size_t>(
      std::count_if(cases.begin(), cases.end(), [](const CaseVerdict& c) { return c.passed; }));
}

PupilVerdict gradeProgram(const GradeTask& task, const std::string& pupil,
                          const ProgramFile& program) {
  PupilVerdict verdict;
  verdict.pupil = pupil;
  verdict.emptyProgram = holdsNothing(program.memory);
  verdict.image = memoryImageBytes(program.memory);
  if (!program.sourceText.empty()) verdict.sourceKey = comparableSource(program.sourceText);
  for (const GradeCase& graded : task.cases) {
    CaseRun run = runCase(program.memory, graded, task);
    bool passed = run.reason.empty();
    if (passed) verdict.points += graded.points;
    verdict.cases.push_back({passed, std::move(run.reason), run.steps});
  }
  return verdict;
}

PupilVerdict gradePupil(const GradeTask& task, const std::string& path) {
  FileProblem problem;
  std::optional<ProgramFile> program = readProgramFile(path, problem);
  if (program) return gradeProgram(task, path, *program);
  PupilVerdict verdict;
  verdict.pupil = path;
  verdict.unusable = problem.text;
  // Default entries are failed ones without a reason; the reports index the cases of every
  // verdict, so there must be one for each case.
  verdict.cases.resize(task.cases.size());
  return verdict;
}

std::vector<PupilVerdict> gradeClass(const GradeTask& task, const std::vector<std::string>& pupils,
                                     unsigned threads) {
  // Sized beforehand, so that each thread writes to elements of its own and the vector never
  // reallocates. next hands out each index once, which makes a lock needless.
  std::vector<PupilVerdict> verdicts(pupils.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < pupils.size();)
      verdicts[i] = gradePupil(task, pupils[i]);
  };
  std::vector<std::thread> helpers;
  // The calling thread is one of these: 8 threads for 3 pupils start 2 helpers, and an empty list
  // starts none.
  std::size_t wanted = std::min<std::size_t>(std::max(threads, 1u), pupils.size());
  for (std::size_t i = 1; i < wanted; ++i) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads then; this one works on all the same
    }
  }
  work();
  // Helpers write into verdicts, so they must be done before it is returned; destroying a
  // std::thread that is still joinable would also end the process.
  for (std::thread& helper : helpers) helper.join();
  return verdicts;
}

std::vector<std::vector<std::size_t>> matchingPrograms(const std::vector<PupilVerdict>& verdicts) {
  std::vector<std::size_t> parent(verdicts.size());
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  std::unordered_map<std::string, std::size_t> byImage, bySource;
  auto join = [&](std::unordered_map<std::string, std::size_t>& first, const std::string& key,
                  std::size_t i) {
    auto [earlier, added] = first.emplace(key, i);
    if (added) return;
    std::size_t a = rootOf(parent, earlier->second), b = rootOf(parent, i);
    // The larger root goes under the smaller, so a root is the smallest index of its group. If 0
    // and 1 share an image and 1 and 2 a source, 2 joins through 1 and the group is 0, 1, 2. Equal
    // roots change nothing.
    parent[std::max(a, b)] = std::min(a, b);
  };
  for (std::size_t i = 0; i < verdicts.size(); ++i) {
    const PupilVerdict& verdict = verdicts[i];
    // A skipped pupil stays its own root and so forms a group of one, which is dropped at the end.
    if (!verdict.unusable.empty() || verdict.emptyProgram) continue;
    join(byImage, verdict.image, i);
    if (!verdict.sourceKey.empty()) join(bySource, verdict.sourceKey, i);
  }
  std::map<std::size_t, std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < verdicts.size(); ++i) groups[rootOf(parent, i)].push_back(i);
  std::vector<std::vector<std::size_t>> matching;
  for (auto& [root, members] : groups)
    if (members.size() > 1) matching.push_back(std::move(members));
  return matching;
}

std::string comparableSource(std::string_view cp866Source) {
  std::string_view text = cp866Source.substr(0, cp866Source.find(kEndOfText));
  std::string comparable, line;
  auto endLine = [&] {
    if (!line.empty()) comparable += line + '\n';
    line.clear();
  };
  bool inComment = false;
  for (char c : text) {
    // CR and LF each end a line; in a CRLF pair the LF finds the line empty and adds nothing. Thus
    // " ab 1 ; x", CRLF, "cd" gives AB1 and CD, each on its own line.
    if (c == '\r' || c == '\n') {
      endLine();
      inComment = false;
    } else if (c == ';') {
      inComment = true;
    } else if (!inComment && c != ' ' && c != '\t') {
      line += static_cast<char>(upperCaseCp866(static_cast<uint8_t>(c)));
    }
  }
  // The last line may come without a line end. A source of nothing but comments and blanks gives
  // an empty key, which matchingPrograms does not compare.
  endLine();
  return comparable;
}

}  // namespace tivelka

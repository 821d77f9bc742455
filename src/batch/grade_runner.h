#pragma once
// The runs of "tivelka grade" and "tivelka check": a pupil's program on the cases of
// a task, each run on a fresh machine, a class's pupils spread over threads. Nothing
// here prints: the verdicts are for the report, the gradebooks or a server to show.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/batch_files.h"
#include "batch/grade_task.h"
#include "machine/machine_state.h"

namespace tivelka {

// One case's run: how it ended, what it left and, when asked, the lines it printed.
struct CaseRun {
  std::string reason;  // why it fails the case, in UTF-8; empty when it passes
  GradedRunEnd end = GradedRunEnd::finished;
  bool stoppedAtLine = false;  // stopped after a board line, so `end` is no end of its own
  uint64_t steps = 0;
  MemoryCells memory{};  // as the run left it
  std::vector<std::string> lines;  // the lines printed, as many as were asked for
};

// The run of `program` on a case within the task's bounds. The run stops at the first
// board line that differs from the case's, or, when `linesToKeep` asks for more, once
// that many lines have been printed; the reason is the same either way.
CaseRun runCase(const MemoryCells& program, const GradeCase& graded, const GradeTask& task,
                std::size_t linesToKeep = 0);

// How a run ended, in words: what "run" says on standard error, and for the bounds
// "программа не остановилась за N команд" and "превышено время".
std::string graderEndMessage(GradedRunEnd end, const GradeTask& task);

struct CaseVerdict {
  bool passed = false;
  std::string reason;  // why not, in UTF-8; empty when passed or the file is unusable
  uint64_t steps = 0;
};

struct PupilVerdict {
  std::string pupil;  // the file as named
  std::string unusable;  // why the file cannot be run (every case failed); empty when it can
  bool emptyProgram = false;  // it runs, but its memory holds nothing past the entry point
  std::vector<CaseVerdict> cases;  // in the task's order
  uint64_t points = 0;  // of the cases passed
  // What the report compares programs by: the memory image, and the source without
  // comments, blanks and letter case (empty for an image or an unusable file).
  std::string image;
  std::string sourceKey;

  std::size_t passedCases() const;
  bool passed() const { return unusable.empty() && passedCases() == cases.size(); }
};

// A program as the grader reads it, given as a file's contents.
PupilVerdict gradeProgram(const GradeTask& task, const std::string& pupil,
                          const ProgramFile& program);
// One pupil's file, read as "run" reads it (an image or a source text), on every case.
PupilVerdict gradePupil(const GradeTask& task, const std::string& path);

// Every pupil, `threads` at a time (at least one); the verdicts in the pupils' order.
std::vector<PupilVerdict> gradeClass(const GradeTask& task, const std::vector<std::string>& pupils,
                                     unsigned threads);

// The groups of pupils, each of two or more in the pupils' order, whose programs have
// the same memory image or the same source without comments, blanks and letter case
// (joined where one pupil is in two such groups). Unusable and empty programs are in
// none.
std::vector<std::vector<std::size_t>> matchingPrograms(const std::vector<PupilVerdict>& verdicts);

// The source without comments, blanks and letter case: the lines that are left, each
// ended by LF.
std::string comparableSource(std::string_view cp866Source);

}  // namespace tivelka

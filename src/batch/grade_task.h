#pragma once
// A grading task: the file that tells "tivelka grade" and "tivelka check" how to check
// pupils' programs. It is TOML:
//
//   title = "Сумма двух чисел"         # required
//   statement = """..."""               # optional: what the pupil is asked (line feeds
//                                       # and tabs allowed), printed first by check
//   max-steps = 100000                  # optional, the step limit of every run
//   time-limit = 20                     # optional: seconds of CPU time a run may take
//
//   [marks]                             # optional: a mark for a share of the points
//   "5" = 90                            # in per cent of the total; the mark of the
//   "4" = 75                            # highest threshold reached
//
//   [[case]]                            # at least one
//   name = "положительные"              # required, unique
//   points = 2                          # optional: a positive integer, 1 by default
//   sample = true                       # optional: the pupil may see it (check)
//   set = ["20=5", "21=D-4"]            # optional: cells set before the run, as --set
//   keys = "A"                          # optional: the keys IN reads (UTF-8, code page 866)
//   board = ["1", "65"]                 # required: the board lines in order (strings or integers)
//   cells = ["22=1"]                    # optional: cells expected after the run
//   end = "finished"                    # optional: finished (the default), overflow,
//                                       # division-by-zero or input-ran-out
//
// No string may hold a control character (the statement a line feed or a tab, the
// keys a line end, which is Enter); every board line is one a print instruction can
// print. A file is at most kTaskByteLimit bytes, its keys and table headers of at
// most 16 dotted parts, its arrays and inline tables nested as deep as the parser
// goes (batch/toml_depth.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/batch_files.h"

namespace tivelka {

inline constexpr std::size_t kTaskByteLimit = 1 << 20;

// The bounds of a run. The step limit decides the verdicts: its largest value keeps
// a case of the slowest instruction (1DIV) within a few seconds on a slow machine.
// The time limit is only a safety stop: its smallest value lies far beyond what a run
// within the largest step limit takes on the slowest machine, so that no verdict
// depends on the machine or its load.
inline constexpr uint64_t kLargestTaskStepLimit = 100'000'000;
inline constexpr unsigned kDefaultTimeLimitSeconds = 20;
inline constexpr unsigned kLargestTimeLimitSeconds = 60;
// The points of one case: enough for any weighting, small enough that no sum of them
// comes near overflowing.
inline constexpr unsigned kLargestCasePoints = 1000;

// How a graded run ends. A run that reaches the step limit, or the time limit,
// always fails.
enum class GradedRunEnd : uint8_t {
  finished,
  overflow,
  divisionByZero,
  inputRanOut,
  stepLimit,
  timeLimit,
};

using CellValues = std::vector<std::pair<uint8_t, uint16_t>>;  // cell and word, in order

struct GradeCase {
  std::string name;  // UTF-8
  unsigned points = 1;
  bool sample = false;  // shown to the pupil in full
  std::string keys;  // UTF-8, every character in code page 866
  CellValues cellsToSet;
  std::vector<std::string> boardLines;
  CellValues cellsAfter;
  GradedRunEnd end = GradedRunEnd::finished;
};

// A mark and the share of the total points, in per cent, that reaches it.
struct GradeMark {
  std::string mark;
  unsigned percent = 0;
};

struct GradeTask {
  std::string title;
  std::string statement;  // may be empty
  uint64_t stepLimit = 0;
  unsigned timeLimitSeconds = kDefaultTimeLimitSeconds;
  std::vector<GradeCase> cases;
  std::vector<GradeMark> marks;  // the highest threshold first; none without [marks]

  uint64_t totalPoints() const;
  std::size_t sampleCases() const;
  // The mark of these points: that of the highest threshold reached, or nothing (also
  // without marks).
  std::optional<std::string> markOf(uint64_t points) const;
};

// A task, or the line that says what is wrong: "FILE:LINE:COLUMN: MESSAGE" for a
// place in the file, "FILE: MESSAGE" when the file cannot be read.
struct GradeTaskReading {
  std::optional<GradeTask> task;
  FileProblem error;
};

// How deep arrays and inline tables may nest in a task file: as deep as the parser
// goes, which counts the innermost value as a level of its own.
extern const std::size_t kTaskNestingLimit;

GradeTaskReading readGradeTask(const std::string& path);
// The same for a text, `path` naming it in the messages.
GradeTaskReading parseGradeTask(std::string_view text, const std::string& path);

}  // namespace tivelka

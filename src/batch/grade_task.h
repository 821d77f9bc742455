#pragma once
// A grading task: the file that tells "tivelka grade" how to check pupils' programs.
// It is TOML:
//
//   title = "Сумма двух чисел"         # required
//   max-steps = 100000                  # optional, the step limit of every run
//
//   [[case]]                            # at least one
//   name = "положительные"              # required, unique
//   set = ["20=5", "21=D-4"]            # optional: cells set before the run, as --set
//   keys = "A"                          # optional: the keys IN reads (UTF-8, code page 866)
//   board = ["1", "65"]                 # required: the board lines in order (strings or integers)
//   cells = ["22=1"]                    # optional: cells expected after the run
//   end = "finished"                    # optional: finished (the default), overflow,
//                                       # division-by-zero or input-ran-out
//
// A file is at most 1 MiB, its keys and table headers of at most 16 dotted parts,
// its arrays and inline tables nested as deep as the parser goes (batch/toml_depth.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/batch_files.h"

namespace tivelka {

// How a graded run ends. A run that reaches the step limit always fails.
enum class GradedRunEnd : uint8_t { finished, overflow, divisionByZero, inputRanOut, stepLimit };

using CellValues = std::vector<std::pair<uint8_t, uint16_t>>;  // cell and word, in order

struct GradeCase {
  std::string name;  // UTF-8
  std::string keys;  // UTF-8, every character in code page 866
  CellValues cellsToSet;
  std::vector<std::string> boardLines;
  CellValues cellsAfter;
  GradedRunEnd end = GradedRunEnd::finished;
};

struct GradeTask {
  std::string title;
  uint64_t stepLimit = 0;
  std::vector<GradeCase> cases;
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

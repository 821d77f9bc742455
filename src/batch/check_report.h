#pragma once
// What "tivelka check" shows a pupil: the task's statement, then each sample case in
// full (the cells set, the keys, the expected and the printed board lines side by
// side, the cells expected and found, the expected and the actual end) with its
// verdict, and how many other cases the teacher runs, never what they are.

#include <string>

#include "batch/batch_files.h"
#include "batch/grade_task.h"

namespace tivelka {

// How many lines past the expected ones a check shows of a program that prints more.
inline constexpr std::size_t kExtraLinesShown = 3;

struct SampleCheck {
  std::string report;  // UTF-8, lines ended by LF, each shown escaped
  bool allPassed = false;  // every sample case passed (and the program could be read)
};

// The check of a program given as a file's contents.
SampleCheck checkSamples(const GradeTask& task, const ProgramFile& program);
// The check of a file that cannot be used: the statement and the reason.
SampleCheck checkUnusable(const GradeTask& task, const std::string& reason);

}  // namespace tivelka

#pragma once
// "tivelka grade TASK PUPIL...": every pupil's program checked on every case of a
// task file (batch/grade_task.h), a report on standard output, optionally a gradebook.

#include <span>

namespace tivelka {

enum GradeExitStatus : int {
  gradeExitAllPassed = 0,
  gradeExitSomeFailed = 1,
  gradeExitBrokenTask = 2,  // the task file, the arguments or an output
};

// `words` are the words after "grade".
int runGradeCommand(std::span<char* const> words);

}  // namespace tivelka

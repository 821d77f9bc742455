#pragma once
// "tivelka check TASK PUPIL": the pupil's own check of a program on the task's sample
// cases (batch/check_report.h), before it is handed in.

#include <span>

namespace tivelka {

enum CheckExitStatus : int {
  checkExitAllPassed = 0,
  checkExitSomeFailed = 1,  // a sample case failed, or the program cannot be used
  checkExitBrokenTask = 2,  // the task file or the arguments
};

// `words` are the words after "check".
int runCheckCommand(std::span<char* const> words);

}  // namespace tivelka

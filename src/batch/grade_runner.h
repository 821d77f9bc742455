#pragma once
// The runs of "tivelka grade": every pupil's program on every case of a task, each
// run on a fresh machine, the pupils spread over threads.

#include <cstddef>
#include <string>
#include <vector>

#include "batch/grade_task.h"

namespace tivelka {

struct CaseVerdict {
  bool passed = false;
  std::string reason;  // why not, in UTF-8; empty when passed
};

struct PupilVerdict {
  std::string pupil;  // the file as named
  std::vector<CaseVerdict> cases;  // in the task's order
  std::size_t passedCases() const;
  bool passed() const { return passedCases() == cases.size(); }
};

// One pupil's file, read as "run" reads it (an image or a source text), on every case.
// A file that cannot be read or translated fails every case with that reason.
PupilVerdict gradePupil(const GradeTask& task, const std::string& path);

// Every pupil, `threads` at a time (at least one); the verdicts in the pupils' order.
std::vector<PupilVerdict> gradeClass(const GradeTask& task, const std::vector<std::string>& pupils,
                                     unsigned threads);

}  // namespace tivelka

#pragma once
// What "tivelka grade" reports of a class: the text for the teacher and the gradebook.

#include <string>
#include <vector>

#include "batch/grade_runner.h"
#include "batch/grade_task.h"

namespace tivelka {

// The task's title, then for each pupil a line per case, "PUPIL: CASE: зачтено" or
// "PUPIL: CASE: не зачтено: REASON", and "PUPIL: итог: N из M, зачтено|не зачтено";
// last, how many pupils passed. UTF-8, lines ended by LF; each line shown escaped
// (base/escaped_text.h), so that a pupil's file name cannot start a line of its own.
std::string gradeReport(const GradeTask& task, const std::vector<PupilVerdict>& verdicts);

// CSV (UTF-8, LF): a header "ученик,зачтено,всего" and the cases' names, then a row a
// pupil with 1 or 0 for each case; the names shown escaped as in the report.
std::string gradebookCsv(const GradeTask& task, const std::vector<PupilVerdict>& verdicts);

}  // namespace tivelka

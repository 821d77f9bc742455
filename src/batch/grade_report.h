#pragma once
// What "tivelka grade" reports of a class: the text for the teacher and the CSV
// gradebook for scripts (batch/grade_workbook.h has the spreadsheet's).

#include <string>
#include <string_view>
#include <vector>

#include "batch/grade_runner.h"
#include "batch/grade_task.h"

namespace tivelka {

// The task's title, then for each pupil: "PUPIL: пустая программа" for an empty one;
// a line a case, "PUPIL: CASE: зачтено" or "PUPIL: CASE: не зачтено: REASON" (a sample
// case named "CASE (пример)"), or for a file that cannot be used the one line
// "PUPIL: не проверена: REASON"; and "PUPIL: итог: N из M, зачтено|не зачтено", N and
// M points, with ", оценка MARK" (or ", без оценки") when the task has marks. Last,
// per case how many pupils passed it, how many pupils passed, and each group of
// matching programs as "совпадают: PUPIL, PUPIL...". UTF-8, lines ended by LF; each
// line shown escaped (base/escaped_text.h), so that a pupil's file name cannot start
// a line of its own.
std::string gradeReport(const GradeTask& task, const std::vector<PupilVerdict>& verdicts);

// The total line's words after "итог: ": points, pass, and the mark.
std::string totalWords(const GradeTask& task, const PupilVerdict& verdict);

// CSV (RFC 4180, UTF-8, LF): a header "ученик,зачтено,всего,баллы,из,оценка" and the
// cases' names, then a row a pupil: cases passed, cases, points, the task's total
// points, the mark (empty without one), and the points of each case (0 when failed).
// The texts are shown escaped as in the report, and one that a spreadsheet would take
// for a formula (starting with = + - @) gets a leading apostrophe.
std::string gradebookCsv(const GradeTask& task, const std::vector<PupilVerdict>& verdicts);

// One field of such a CSV: shown escaped (so no line end is left in it), a formula's
// first character made text by an apostrophe, then quoted when it holds what CSV
// gives a meaning (a comma, a quote) or blanks at an end that a reader could drop.
std::string csvField(std::string_view text);

}  // namespace tivelka

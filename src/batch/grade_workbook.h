#pragma once
// The gradebook as a spreadsheet ("tivelka grade --xlsx"): a sheet with the task's
// title and the date above a row a pupil (name, points, total, mark, the points of
// each case or 0, the steps of each case's run, remarks), and a sheet with the reason
// of every failed case. Names and reasons are shown escaped, as in the report.

#include <vector>

#include "batch/grade_runner.h"
#include "batch/grade_task.h"
#include "files/terminal/spreadsheet_file.h"
#include "platform/calendar_date.h"

namespace tivelka {

Spreadsheet gradebookSpreadsheet(const GradeTask& task, const std::vector<PupilVerdict>& verdicts,
                                 const CalendarDate& date);

}  // namespace tivelka

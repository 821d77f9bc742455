/*
 * Lays out the verdicts as two sheets in memory; nothing is written to disk here. Both sheets
 * follow the order of the verdicts, and the remarks are prepared in that order too, so one index
 * serves for a verdict and its remark. A verdict's cases are matched to the task's by position
 * alone, so the verdicts must come from this same task.
 */
#include "batch/grade_workbook.h"

#include <cstdio>
#include <string>

#include "base/escaped_text.h"

namespace tivelka {
namespace {

using Row = std::vector<SpreadsheetCell>;

SpreadsheetCell text(std::string_view value, bool bold = false) {
  return SpreadsheetCell::ofText(escapedText(value), bold);
}
// A double holds whole numbers exactly up to 2^53, far above the largest step limit of 100000000.
SpreadsheetCell number(uint64_t value) { return SpreadsheetCell::ofNumber(double(value)); }

std::string dateText(const CalendarDate& date) {
  char shown[16];
  std::snprintf(shown, sizeof shown, "%02d.%02d.%04d", date.day, date.month, date.year);
  return shown;
}

std::string caseHeading(const GradeCase& graded) {
  return graded.sample ? graded.name + " (пример)" : graded.name;
}

// What the teacher should look at beside the numbers: an unusable or empty program,
// the programs this one matches.
std::vector<std::string> remarks(const std::vector<PupilVerdict>& verdicts) {
  std::vector<std::string> noted(verdicts.size());
  for (std::size_t i = 0; i < verdicts.size(); ++i) {
    if (!verdicts[i].unusable.empty()) noted[i] = "не проверена";
    else if (verdicts[i].emptyProgram) noted[i] = "пустая программа";
  }
  for (const std::vector<std::size_t>& group : matchingPrograms(verdicts)) {
    for (std::size_t i : group) {
      std::string others;
      // In a group of verdicts 0, 2 and 5, verdict 0 is noted with the pupils of 2 and 5, and so
      // on.
      for (std::size_t j : group)
        if (j != i) others += (others.empty() ? "" : ", ") + verdicts[j].pupil;
      noted[i] += (noted[i].empty() ? "" : "; ") + std::string("совпадает: ") + others;
    }
  }
  return noted;
}

SpreadsheetSheet pointsSheet(const GradeTask& task, const std::vector<PupilVerdict>& verdicts,
                             const CalendarDate& date) {
  SpreadsheetSheet sheet;
  sheet.name = "Ведомость";
  sheet.rows.push_back({text("Задание: " + task.title, true)});
  sheet.rows.push_back({text("Дата: " + dateText(date))});
  sheet.rows.push_back({});
  Row heading = {text("ученик", true), text("баллы", true), text("из", true), text("оценка", true)};
  for (const GradeCase& graded : task.cases)
    heading.push_back(text(caseHeading(graded) + " (" + std::to_string(graded.points) + ")", true));
  for (const GradeCase& graded : task.cases) heading.push_back(text("шаги: " + graded.name, true));
  heading.push_back(text("замечания", true));
  sheet.rows.push_back(heading);
  // Title, date, blank row and heading make 4 frozen rows; taken from the size, the number follows
  // when a row is added above.
  sheet.frozenRows = static_cast<int>(sheet.rows.size());
  sheet.frozenColumns = 1;
  const std::vector<std::string> noted = remarks(verdicts);
  const uint64_t total = task.totalPoints();
  for (std::size_t p = 0; p < verdicts.size(); ++p) {
    const PupilVerdict& verdict = verdicts[p];
    Row row = {text(verdict.pupil), number(verdict.points), number(total),
               text(task.markOf(verdict.points).value_or(""))};
    // Indexes verdict.cases by the task's cases, so even an unusable program's verdict needs an
    // entry for every case.
    for (std::size_t i = 0; i < task.cases.size(); ++i)
      row.push_back(number(verdict.cases[i].passed ? task.cases[i].points : 0));
    // An unusable program gets blank cells instead of step counts; they still fill their columns,
    // so the remark lands under its heading.
    for (const CaseVerdict& graded : verdict.cases)
      row.push_back(verdict.unusable.empty() ? number(graded.steps) : SpreadsheetCell{});
    row.push_back(text(noted[p]));
    sheet.rows.push_back(std::move(row));
  }
  // With 3 cases the heading has 4 + 3 + 3 + 1 = 11 columns; the first and the last are then
  // widened for names and remarks.
  sheet.columnWidths.assign(heading.size(), 12);
  sheet.columnWidths[0] = 36;
  sheet.columnWidths.back() = 40;
  return sheet;
}

SpreadsheetSheet reasonsSheet(const GradeTask& task, const std::vector<PupilVerdict>& verdicts) {
  SpreadsheetSheet sheet;
  sheet.name = "Причины";
  sheet.rows.push_back({text("ученик", true), text("случай", true), text("причина", true)});
  sheet.frozenRows = 1;
  for (const PupilVerdict& verdict : verdicts) {
    // One row stands for all cases of an unusable program, and `continue` keeps them from being
    // listed one by one as well.
    if (!verdict.unusable.empty()) {
      sheet.rows.push_back({text(verdict.pupil), text("все случаи"), text(verdict.unusable)});
      continue;
    }
    for (std::size_t i = 0; i < verdict.cases.size(); ++i)
      if (!verdict.cases[i].passed)
        sheet.rows.push_back(
            {text(verdict.pupil), text(caseHeading(task.cases[i])), text(verdict.cases[i].reason)});
  }
  sheet.columnWidths = {36, 24, 80};
  return sheet;
}

}  // namespace

Spreadsheet gradebookSpreadsheet(const GradeTask& task, const std::vector<PupilVerdict>& verdicts,
                                 const CalendarDate& date) {
  Spreadsheet spreadsheet;
  spreadsheet.sheets = {pointsSheet(task, verdicts, date), reasonsSheet(task, verdicts)};
  // Taken from the same `date` as the date line of the first sheet; the clock is not read here.
  spreadsheet.created = date.seconds;
  return spreadsheet;
}

}  // namespace tivelka

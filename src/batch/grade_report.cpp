/*
 * Turns the verdicts into two texts, a report with reasons and a CSV table of marks. Both
 * functions build and return a string and leave the writing to the caller. They pair a pupil's
 * verdicts with the task's cases by position, so the verdicts must come from the same task, in its
 * order.
 */
#include "batch/grade_report.h"

#include <algorithm>

namespace tivelka {
namespace {

std::string passMark(bool passed) { return passed ? "зачтено" : "не зачтено"; }

// A field quoted when it holds what CSV gives a meaning (a comma, a quote, a line
// end) or blanks at an end that a reader could drop.
std::string csvField(const std::string& text) {
  bool plain = text.find_first_of(",\"\r\n") == std::string::npos &&
               (text.empty() || (text.front() != ' ' && text.back() != ' '));
  // The test for empty text above has to come before front() and back(), which need at least one
  // character.
  if (plain) return text;
  std::string field = "\"";
  // A quote inside the field is doubled, since a single one would end it: a"b becomes "a""b".
  for (char c : text) field += c == '"' ? std::string("\"\"") : std::string(1, c);
  return field + "\"";
}

}  // namespace

std::string gradeReport(const GradeTask& task, const std::vector<PupilVerdict>& verdicts) {
  std::string report = "Задание: " + task.title + "\n";
  for (const PupilVerdict& verdict : verdicts) {
    for (std::size_t i = 0; i < verdict.cases.size(); ++i) {
      const CaseVerdict& graded = verdict.cases[i];
      report += verdict.pupil + ": " + task.cases[i].name + ": " + passMark(graded.passed);
      if (!graded.passed) report += ": " + graded.reason;
      report += "\n";
    }
    report += verdict.pupil + ": итог: " + std::to_string(verdict.passedCases()) + " из " +
              std::to_string(verdict.cases.size()) + ", " + passMark(verdict.passed()) + "\n";
  }
  auto passed = std::count_if(verdicts.begin(), verdicts.end(),
                              [](const PupilVerdict& verdict) { return verdict.passed(); });
  report += "Зачтено программ: " + std::to_string(passed) + " из " +
            std::to_string(verdicts.size()) + "\n";
  return report;
}

std::string gradebookCsv(const GradeTask& task, const std::vector<PupilVerdict>& verdicts) {
  std::string csv = "ученик,зачтено,всего";
  for (const GradeCase& graded : task.cases) csv += "," + csvField(graded.name);
  csv += "\n";
  for (const PupilVerdict& verdict : verdicts) {
    csv += csvField(verdict.pupil) + "," + std::to_string(verdict.passedCases()) + "," +
           std::to_string(verdict.cases.size());
    // The marks follow the order of the case names in the header, which keeps each under its
    // column.
    for (const CaseVerdict& graded : verdict.cases) csv += graded.passed ? ",1" : ",0";
    csv += "\n";
  }
  return csv;
}

}  // namespace tivelka

#include "batch/grade_report.h"

#include <algorithm>

#include "base/escaped_text.h"

namespace tivelka {
namespace {

std::string passMark(bool passed) { return passed ? "зачтено" : "не зачтено"; }

// A line of the report: its names, title and reasons come from outside and may hold
// anything, so the whole line is shown escaped.
void addLine(std::string& report, std::string_view line) {
  report += escapedText(line);
  report += '\n';
}

// A field shown escaped (so no line end is left in it), then quoted when it holds
// what CSV gives a meaning (a comma, a quote) or blanks at an end that a reader could
// drop.
std::string csvField(std::string_view name) {
  std::string text = escapedText(name);
  bool plain = text.find_first_of(",\"") == std::string::npos &&
               (text.empty() || (text.front() != ' ' && text.back() != ' '));
  if (plain) return text;
  std::string field = "\"";
  for (char c : text) field += c == '"' ? std::string("\"\"") : std::string(1, c);
  return field + "\"";
}

}  // namespace

std::string gradeReport(const GradeTask& task, const std::vector<PupilVerdict>& verdicts) {
  std::string report;
  addLine(report, "Задание: " + task.title);
  for (const PupilVerdict& verdict : verdicts) {
    for (std::size_t i = 0; i < verdict.cases.size(); ++i) {
      const CaseVerdict& graded = verdict.cases[i];
      std::string line = verdict.pupil + ": " + task.cases[i].name + ": " + passMark(graded.passed);
      if (!graded.passed) line += ": " + graded.reason;
      addLine(report, line);
    }
    addLine(report, verdict.pupil + ": итог: " + std::to_string(verdict.passedCases()) + " из " +
                        std::to_string(verdict.cases.size()) + ", " + passMark(verdict.passed()));
  }
  auto passed = std::count_if(verdicts.begin(), verdicts.end(),
                              [](const PupilVerdict& verdict) { return verdict.passed(); });
  addLine(report, "Зачтено программ: " + std::to_string(passed) + " из " +
                      std::to_string(verdicts.size()));
  return report;
}

std::string gradebookCsv(const GradeTask& task, const std::vector<PupilVerdict>& verdicts) {
  std::string csv = "ученик,зачтено,всего";
  for (const GradeCase& graded : task.cases) csv += "," + csvField(graded.name);
  csv += "\n";
  for (const PupilVerdict& verdict : verdicts) {
    csv += csvField(verdict.pupil) + "," + std::to_string(verdict.passedCases()) + "," +
           std::to_string(verdict.cases.size());
    for (const CaseVerdict& graded : verdict.cases) csv += graded.passed ? ",1" : ",0";
    csv += "\n";
  }
  return csv;
}

}  // namespace tivelka

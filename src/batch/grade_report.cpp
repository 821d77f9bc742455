/*
 * Turns finished verdicts into two texts, a report to be read and a CSV table, and leaves writing
 * them out to the caller. Both walk a verdict's cases and the task's cases by the same index, so
 * each verdict must hold one entry per case in the task's order, that of an unusable file
 * included. The report's lines are escaped by addLine and the table's texts by csvField, while
 * passMark gives the case lines and the totals the same wording.
 */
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

std::string caseLabel(const GradeCase& graded) {
  return graded.sample ? graded.name + " (пример)" : graded.name;
}

void addPupil(std::string& report, const GradeTask& task, const PupilVerdict& verdict) {
  if (!verdict.unusable.empty()) {
    addLine(report, verdict.pupil + ": не проверена: " + verdict.unusable);
  } else {
    if (verdict.emptyProgram) addLine(report, verdict.pupil + ": пустая программа");
    for (std::size_t i = 0; i < verdict.cases.size(); ++i) {
      const CaseVerdict& graded = verdict.cases[i];
      std::string line = verdict.pupil + ": " + caseLabel(task.cases[i]) + ": " + passMark(graded.passed);
      if (!graded.passed) line += ": " + graded.reason;
      addLine(report, line);
    }
  }
  addLine(report, verdict.pupil + ": итог: " + totalWords(task, verdict));
}

}  // namespace

std::string csvField(std::string_view name) {
  std::string text = escapedText(name);
  // Runs after the escaping and before the quoting, so that the apostrophe ends up inside the
  // quotes: a text that is =1,2 here becomes '=1,2 and leaves as "'=1,2".
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
    text.insert(0, 1, '\'');
  bool plain = text.find_first_of(",\"") == std::string::npos &&
               (text.empty() || (text.front() != ' ' && text.back() != ' '));
  if (plain) return text;
  std::string field = "\"";
  // A quote inside the field is doubled, so a"b becomes "a""b".
  for (char c : text) field += c == '"' ? std::string("\"\"") : std::string(1, c);
  return field + "\"";
}


std::string totalWords(const GradeTask& task, const PupilVerdict& verdict) {
  std::string words = std::to_string(verdict.points) + " из " + std::to_string(task.totalPoints()) +
                      ", " + passMark(verdict.passed());
  if (task.marks.empty()) return words;
  // The mark follows from the points and the pass from the cases, so a failed program can still
  // have a mark: "7 из 10, не зачтено, оценка 4".
  std::optional<std::string> mark = task.markOf(verdict.points);
  return words + (mark ? ", оценка " + *mark : ", без оценки");
}

std::string gradeReport(const GradeTask& task, const std::vector<PupilVerdict>& verdicts) {
  std::string report;
  addLine(report, "Задание: " + task.title);
  for (const PupilVerdict& verdict : verdicts) addPupil(report, task, verdict);
  for (std::size_t i = 0; i < task.cases.size(); ++i) {
    // The index is valid for unusable files too, because gradePupil gives them a failed entry for
    // each case.
    auto passed = std::count_if(verdicts.begin(), verdicts.end(), [&](const PupilVerdict& verdict) {
      return verdict.cases[i].passed;
    });
    addLine(report, "Случай " + caseLabel(task.cases[i]) + ": зачтён " + std::to_string(passed) +
                        " из " + std::to_string(verdicts.size()));
  }
  auto passed = std::count_if(verdicts.begin(), verdicts.end(),
                              [](const PupilVerdict& verdict) { return verdict.passed(); });
  addLine(report, "Зачтено программ: " + std::to_string(passed) + " из " +
                      std::to_string(verdicts.size()));
  for (const std::vector<std::size_t>& group : matchingPrograms(verdicts)) {
    std::string line = "совпадают: ";
    // An index stands only once in its group, so comparing it with the first is enough to place
    // the separators.
    for (std::size_t i : group) line += (i == group.front() ? "" : ", ") + verdicts[i].pupil;
    addLine(report, line);
  }
  return report;
}

std::string gradebookCsv(const GradeTask& task, const std::vector<PupilVerdict>& verdicts) {
  std::string csv = "ученик,зачтено,всего,баллы,из,оценка";
  for (const GradeCase& graded : task.cases) csv += "," + csvField(graded.name);
  csv += "\n";
  const std::string total = std::to_string(task.totalPoints());
  for (const PupilVerdict& verdict : verdicts) {
    // The fields follow the header's order, and the mark's field is there even when empty;
    // otherwise the case points would slip out from under their names. Numbers are plain digits
    // and need no csvField.
    csv += csvField(verdict.pupil) + "," + std::to_string(verdict.passedCases()) + "," +
           std::to_string(verdict.cases.size()) + "," + std::to_string(verdict.points) + "," +
           total + "," + csvField(task.markOf(verdict.points).value_or(""));
    for (std::size_t i = 0; i < verdict.cases.size(); ++i)
      csv += "," + std::to_string(verdict.cases[i].passed ? task.cases[i].points : 0);
    csv += "\n";
  }
  return csv;
}

}  // namespace tivelka

/*
 * Runs a task's sample cases one after another and builds a text that sets what was expected
 * beside what came. checkSamples goes through the cases in task order; addSample gets a CaseRun
 * from runCase, lays it out in tables and returns whether it passed, which is counted into the
 * closing verdict. The helpers append to one string passed by reference. addLine escapes what it
 * adds, while addRow escapes its own values, since column widths must be counted on the text as
 * shown.
 */
#include "batch/check_report.h"

#include <algorithm>

#include "base/cp866.h"
#include "base/escaped_text.h"
#include "batch/grade_runner.h"
#include "translate/number_notation.h"

namespace tivelka {
namespace {

// The columns of the side-by-side tables: what a row is, the expected, the found.
constexpr std::size_t kLabelWidth = 12;
constexpr std::size_t kValueWidth = 18;
constexpr std::size_t kTabWidth = 8;

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Counts decoded characters and not bytes, so that Cyrillic text lines up in columns. When
// decodeUtf8 reports length 0, the rest is taken as one character; removing nothing would loop for
// ever.
std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    Utf8Step step = decodeUtf8(text);
    text.remove_prefix(step.length == 0 ? text.size() : step.length);
    ++count;
  }
  return count;
}

// The closing blank is added even to a text wider than the column, so that neighbouring values
// never run together; a column therefore takes width + 1 characters.
std::string padded(std::string text, std::size_t width) {
  std::size_t length = characters(text);
  if (length < width) text.append(width - length, ' ');
  return text + " ";
}

void addLine(std::string& report, std::string_view line) {
  report += escapedText(line);
  report += '\n';
}

// A row of a table: its label, the two values, and a mark where they differ.
void addRow(std::string& report, const std::string& label, const std::string& expected,
            const std::string& found) {
  std::string row = "    " + padded(label, kLabelWidth) + padded(escapedText(expected), kValueWidth) +
                    escapedText(found);
  // The values are compared as they are, not as escaped. When the label and the expected value
  // fit, the found value starts after 4 + 13 + 19 = 36 characters and the mark after 49, so found
  // values of up to 12 characters keep the marks in one column.
  if (expected != found) row = padded(row, 4 + 2 * (kLabelWidth + 1) + kValueWidth) + "<- не то";
  // Added directly and not through addLine, which would escape the values a second time.
  report += row;
  while (!report.empty() && report.back() == ' ') report.pop_back();
  report += '\n';
}

// The statement's lines, tabs set out as blanks.
void addStatement(std::string& report, const std::string& statement) {
  if (statement.empty()) return;
  std::string line;
  for (char c : statement + "\n") {
    if (c == '\t') {
      // Fills up to the next multiple of 8: after 3 characters 5 blanks go in, after 8 characters
      // another 8.
      line.append(kTabWidth - characters(line) % kTabWidth, ' ');
    } else if (c == '\n') {
      addLine(report, line);
      line.clear();
    } else {
      line += c;
    }
  }
  report += '\n';
}

std::string cellsText(const CellValues& cells) {
  std::string text;
  for (auto [cell, word] : cells)
    text += (text.empty() ? "" : ", ") + formatHexByte(cell) + "=" + formatInteger(word);
  return text;
}

std::string wordText(uint16_t word) { return formatInteger(word) + " (" + formatHexWord(word) + ")"; }

// A sample case shown in full, with what the program made of it; whether it passed.
bool addSample(std::string& report, const GradeTask& task, const GradeCase& graded,
               const MemoryCells& program) {
  // Asking for lines lets the run go on past the first wrong one. With 2 expected lines it stops
  // once 5 have come; by then the third at the latest has been recorded as wrong, so a run stopped
  // here has a reason.
  CaseRun run = runCase(program, graded, task, graded.boardLines.size() + kExtraLinesShown);
  bool passed = run.reason.empty();
  addLine(report, "Пример " + quoted(graded.name) + ": " + (passed ? "зачтено" : "не зачтено"));
  if (!graded.cellsToSet.empty()) addLine(report, "  до запуска: " + cellsText(graded.cellsToSet));
  if (!graded.keys.empty()) addLine(report, "  клавиши: " + quoted(graded.keys));
  addLine(report, "  " + padded("табло:", kLabelWidth + 2) + padded("ожидалось", kValueWidth) + "пришло");
  std::size_t rows = std::max(graded.boardLines.size(), run.lines.size());
  for (std::size_t i = 0; i < rows; ++i) {
    std::string expected = i < graded.boardLines.size() ? graded.boardLines[i] : "-";
    std::string found = i < run.lines.size() ? run.lines[i] : "-";
    addRow(report, std::to_string(i + 1), expected, found);
  }
  if (rows == 0) addLine(report, "    (строк нет)");
  if (run.stoppedAtLine)
    addLine(report, "    (программа печатала дальше, выполнение остановлено)");
  if (!graded.cellsAfter.empty()) {
    addLine(report, "  " + padded("ячейки:", kLabelWidth + 2) + padded("ожидалось", kValueWidth) + "в ней");
    for (auto [cell, word] : graded.cellsAfter)
      addRow(report, formatHexByte(cell), wordText(word), wordText(run.memory[cell]));
  }
  std::string end = run.stoppedAtLine ? "(остановлена)" : graderEndMessage(run.end, task);
  addLine(report, "  " + padded("конец:", kLabelWidth + 2) + padded("ожидался", kValueWidth) + "вышел");
  addRow(report, "", graderEndMessage(graded.end, task), end);
  if (!passed) addLine(report, "  причина: " + run.reason);
  report += '\n';
  return passed;
}

std::string caseCount(std::size_t count) {
  std::size_t lastTwo = count % 100, last = count % 10;
  // 11 to 14 are tested first because their last digit would pick the wrong form: 21 takes случай
  // and 22 случая, but 12 and 112 take случаев.
  const char* word = lastTwo >= 11 && lastTwo <= 14 ? "случаев"
                     : last == 1                    ? "случай"
                     : last >= 2 && last <= 4       ? "случая"
                                                    : "случаев";
  return std::to_string(count) + " " + word;
}

void addHiddenCount(std::string& report, const GradeTask& task) {
  std::size_t hidden = task.cases.size() - task.sampleCases();
  if (hidden == 0) {
    addLine(report, "Других случаев учитель не проверяет.");
  } else {
    addLine(report, "Кроме примеров, учитель проверит ещё " + caseCount(hidden) +
                        " (скрытые случаи не показываются).");
  }
}

}  // namespace

SampleCheck checkSamples(const GradeTask& task, const ProgramFile& program) {
  SampleCheck check;
  addLine(check.report, "Задание: " + task.title);
  addStatement(check.report, task.statement);
  std::size_t samples = 0, passed = 0;
  for (const GradeCase& graded : task.cases) {
    if (!graded.sample) continue;
    ++samples;
    if (addSample(check.report, task, graded, program.memory)) ++passed;
  }
  if (samples == 0)
    addLine(check.report, "В задании нет примеров.");
  else
    addLine(check.report, "Примеры: зачтено " + std::to_string(passed) + " из " + std::to_string(samples) + ".");
  addHiddenCount(check.report, task);
  // In a task without samples this compares 0 with 0, so allPassed is true.
  check.allPassed = passed == samples;
  return check;
}

SampleCheck checkUnusable(const GradeTask& task, const std::string& reason) {
  // allPassed is left at its default, false, because no case is run.
  SampleCheck check;
  addLine(check.report, "Задание: " + task.title);
  addStatement(check.report, task.statement);
  addLine(check.report, "Программа не проверена: " + reason);
  addHiddenCount(check.report, task);
  return check;
}

}  // namespace tivelka

// Any bytes read as a grading task never crash the reader or take it too deep: a
// task comes out whole, within its bounds, or one error line at a place of the file.
// The report of a task read, for a pupil named by its title, has exactly its lines
// and no control character but their ends.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "batch/grade_report.h"
#include "batch/grade_task.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// "t.toml:LINE:COLUMN: " with both numbers from 1.
bool startsWithPlace(const std::string& text) {
  std::string_view rest(text);
  if (!rest.starts_with("t.toml:")) return false;
  rest.remove_prefix(7);
  for (int number = 0; number < 2; ++number) {
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 0 || rest[0] == '0' || digits == rest.size() || rest[digits] != ':') return false;
    rest.remove_prefix(digits + 1);
  }
  return rest.starts_with(" ");
}

// A line a case and one for the total, a line a case in the summary, the title and
// the count of pupils passed.
void checkReport(const tivelka::GradeTask& task) {
  using namespace tivelka;
  PupilVerdict verdict;
  verdict.pupil = task.title;
  verdict.cases.assign(task.cases.size(), CaseVerdict{false, task.statement, 0});
  std::string report = gradeReport(task, {verdict});
  check(std::count(report.begin(), report.end(), '\n') == std::ptrdiff_t(2 * task.cases.size() + 3));
  for (char c : report) check(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F));
  std::string csv = gradebookCsv(task, {verdict});
  check(std::count(csv.begin(), csv.end(), '\n') == 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tivelka;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  GradeTaskReading reading = parseGradeTask(text, "t.toml");
  if (!reading.task) {
    check(reading.error.atPosition && startsWithPlace(reading.error.text));
    return 0;
  }
  const GradeTask& task = *reading.task;
  check(!task.cases.empty());
  std::set<std::string> names;
  for (const GradeCase& graded : task.cases) {
    check(!graded.name.empty() && names.insert(graded.name).second);
    for (char c : graded.name) check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    check(graded.points >= 1 && graded.points <= kLargestCasePoints);
  }
  check(task.stepLimit >= 1 && task.stepLimit <= kLargestTaskStepLimit);
  check(task.timeLimitSeconds >= kDefaultTimeLimitSeconds &&
        task.timeLimitSeconds <= kLargestTimeLimitSeconds);
  for (std::size_t i = 1; i < task.marks.size(); ++i)
    check(task.marks[i - 1].percent > task.marks[i].percent);
  checkReport(task);
  return 0;
}

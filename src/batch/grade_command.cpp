#include "batch/grade_command.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_arguments.h"
#include "batch/batch_files.h"
#include "batch/batch_output.h"
#include "batch/batch_usage.h"
#include "batch/grade_report.h"
#include "batch/grade_runner.h"
#include "batch/grade_task.h"

namespace tivelka {
namespace {

constexpr OptionDescription kGradeOptions[] = {{"--csv", true}};

}  // namespace

int runGradeCommand(std::span<char* const> words) {
  ParsedArguments arguments = parseArguments(words, kGradeOptions);
  if (arguments.help) return printUsage(UsageTopic::grade);
  if (arguments.files.size() < 2)
    arguments.fail("команде grade нужны файл задания и хотя бы одна программа");
  std::optional<std::string> csv = arguments.value("--csv");
  if (csv && std::find(arguments.files.begin() + 1, arguments.files.end(), *csv) != arguments.files.end())
    arguments.fail("--csv " + *csv + ": это программа ученика, она не будет перезаписана");
  if (!arguments.error.empty()) {
    printProgramError(arguments.error + " (tivelka --help)");
    return gradeExitBrokenTask;
  }
  const std::string& taskPath = arguments.files[0];
  GradeTaskReading reading = readGradeTask(taskPath);
  if (!reading.task) {
    printFileProblem(reading.error);
    return gradeExitBrokenTask;
  }
  std::vector<std::string> pupils(arguments.files.begin() + 1, arguments.files.end());
  std::vector<PupilVerdict> verdicts =
      gradeClass(*reading.task, pupils, std::max(std::thread::hardware_concurrency(), 1u));

  bool reported = writeStandardOutput(gradeReport(*reading.task, verdicts));
  bool recorded = !csv || writeOutputFile(*csv, gradebookCsv(*reading.task, verdicts), taskPath);
  if (!reported || !recorded) return gradeExitBrokenTask;
  bool allPassed = std::all_of(verdicts.begin(), verdicts.end(),
                               [](const PupilVerdict& verdict) { return verdict.passed(); });
  return allPassed ? gradeExitAllPassed : gradeExitSomeFailed;
}

}  // namespace tivelka

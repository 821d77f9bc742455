/*
 * Carries a class from the words of the command line to an exit status. The arguments, the list of
 * pupils, the gradebook targets and the task are checked in turn, and a failure there prints its
 * message and returns gradeExitBrokenTask before a program has run. Then gradeClass makes one
 * vector of verdicts, from which the report and the gradebooks are all built. The list of pupils
 * has to be complete before the targets are checked, since each target is compared with the
 * programs' paths.
 */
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
#include "batch/grade_workbook.h"
#include "batch/pupil_files.h"
#include "files/host/file_io.h"
#include "files/terminal/spreadsheet_file.h"
#include "platform/calendar_date.h"

namespace tivelka {
namespace {

constexpr OptionDescription kGradeOptions[] = {{"--csv", true}, {"--xlsx", true}};

// The gradebooks asked for: each option and its file.
std::vector<std::pair<std::string, std::string>> gradebooksAsked(const ParsedArguments& arguments) {
  // The order is fixed, --csv before --xlsx, whatever the order of the words, so when both targets
  // would replace a program the message names the CSV one.
  std::vector<std::pair<std::string, std::string>> asked;
  for (const char* option : {"--csv", "--xlsx"})
    if (std::optional<std::string> file = arguments.value(option)) asked.emplace_back(option, *file);
  return asked;
}

// A gradebook may replace no pupil's program.
bool replacesAPupil(FileSystem& files, const std::string& gradebook,
                    const std::vector<std::string>& pupils) {
  if (gradebook == kStandardOutputName) return false;
  // Equal names settle it without the file system; isSameFile is asked only about names that
  // differ.
  return std::any_of(pupils.begin(), pupils.end(), [&](const std::string& pupil) {
    return pupil == gradebook || isSameFile(files, pupil, gradebook);
  });
}

// At most one gradebook on standard output, and none over a pupil's program; false
// after printing why not.
bool gradebooksUsable(FileSystem& files, const std::vector<std::pair<std::string, std::string>>& gradebooks,
                      const std::vector<std::string>& pupils) {
  // Two gradebooks on one stream would run into each other, CSV text followed by the bytes of a
  // spreadsheet.
  auto onStandardOutput = std::count_if(gradebooks.begin(), gradebooks.end(), [](const auto& asked) {
    return asked.second == kStandardOutputName;
  });
  if (onStandardOutput > 1) {
    printProgramError("--csv и --xlsx не могут оба идти в стандартный вывод (tivelka --help)");
    return false;
  }
  for (const auto& [option, gradebook] : gradebooks) {
    if (replacesAPupil(files, gradebook, pupils)) {
      printProgramError(option + " " + gradebook +
                        ": это программа ученика, она не будет перезаписана (tivelka --help)");
      return false;
    }
  }
  return true;
}

bool writeSpreadsheet(const std::string& path, const Spreadsheet& spreadsheet,
                      const std::string& taskPath) {
  std::string error;
  std::optional<std::string> bytes = spreadsheetBytes(spreadsheet, error);
  // Without bytes the function returns before writeOutputFile, so a file already at the path is
  // left as it was.
  if (!bytes) {
    printProgramError("--xlsx " + path + ": " + error);
    return false;
  }
  return writeOutputFile(path, *bytes, taskPath);
}

}  // namespace

int runGradeCommand(std::span<char* const> words) {
  ParsedArguments arguments = parseArguments(words, kGradeOptions);
  if (arguments.help) return printUsage(UsageTopic::grade);
  if (arguments.files.size() < 2)
    arguments.fail("команде grade нужны файл задания и хотя бы одна программа или директория");
  if (!arguments.error.empty()) {
    printProgramError(arguments.error + " (tivelka --help)");
    return gradeExitBrokenTask;
  }
  PosixFileSystem files;
  PupilFiles pupils =
      pupilFiles(files, std::vector<std::string>(arguments.files.begin() + 1, arguments.files.end()));
  if (!pupils.listed()) {
    printFileProblem(pupils.problem);
    return gradeExitBrokenTask;
  }
  // Without this stop an empty class would count as passed, because std::all_of below is true for
  // an empty range.
  if (pupils.paths.empty()) {
    printProgramError("в названных директориях нет программ (*.ZKS, *.ZKB)");
    return gradeExitBrokenTask;
  }
  // A gradebook on standard output takes the report's place there.
  std::vector<std::pair<std::string, std::string>> gradebooks = gradebooksAsked(arguments);
  bool gradebookOnStandardOutput =
      std::any_of(gradebooks.begin(), gradebooks.end(),
                  [](const auto& asked) { return asked.second == kStandardOutputName; });
  if (!gradebooksUsable(files, gradebooks, pupils.paths)) return gradeExitBrokenTask;
  const std::string& taskPath = arguments.files[0];
  GradeTaskReading reading = readGradeTask(taskPath);
  if (!reading.task) {
    printFileProblem(reading.error);
    return gradeExitBrokenTask;
  }
  // A reference into reading, which must therefore live as long as task is used.
  const GradeTask& task = *reading.task;
  // hardware_concurrency may return 0 when the number is not known; one thread is asked for then.
  std::vector<PupilVerdict> verdicts =
      gradeClass(task, pupils.paths, std::max(std::thread::hardware_concurrency(), 1u));

  bool reported = gradebookOnStandardOutput || writeStandardOutput(gradeReport(task, verdicts));
  bool recorded = true;
  if (std::optional<std::string> csv = arguments.value("--csv"))
    recorded = writeOutputFile(*csv, gradebookCsv(task, verdicts), taskPath);
  // The spreadsheet is written first and the CSV's result joined to it afterwards. With the
  // operands the other way round, a failed CSV would keep the spreadsheet from being written.
  if (std::optional<std::string> xlsx = arguments.value("--xlsx"))
    recorded = writeSpreadsheet(*xlsx, gradebookSpreadsheet(task, verdicts, today()), taskPath) &&
               recorded;
  // A failed output outranks the verdicts: the status is 2 even when every pupil passed.
  if (!reported || !recorded) return gradeExitBrokenTask;
  bool allPassed = std::all_of(verdicts.begin(), verdicts.end(),
                               [](const PupilVerdict& verdict) { return verdict.passed(); });
  return allPassed ? gradeExitAllPassed : gradeExitSomeFailed;
}

}  // namespace tivelka

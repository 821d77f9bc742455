/*
 * Runs a program against the samples of a task and prints one report. Wrong words or an unreadable
 * task end the command early with checkExitBrokenTask, whereas an unreadable program still gets a
 * report.
 */
#include "batch/check_command.h"

#include <optional>
#include <string>

#include "batch/batch_arguments.h"
#include "batch/batch_files.h"
#include "batch/batch_output.h"
#include "batch/batch_usage.h"
#include "batch/check_report.h"
#include "batch/grade_task.h"

namespace tivelka {

int runCheckCommand(std::span<char* const> words) {
  ParsedArguments arguments = parseArguments(words, {});
  if (arguments.help) return printUsage(UsageTopic::check);
  // Exactly two names, the task first; the indexes below depend on it.
  if (arguments.files.size() != 2)
    arguments.fail("команде check нужны файл задания и одна программа");
  if (!arguments.error.empty()) {
    printProgramError(arguments.error + " (tivelka --help)");
    return checkExitBrokenTask;
  }
  GradeTaskReading reading = readGradeTask(arguments.files[0]);
  if (!reading.task) {
    printFileProblem(reading.error);
    return checkExitBrokenTask;
  }
  FileProblem problem;
  std::optional<ProgramFile> program = readProgramFile(arguments.files[1], problem);
  // `problem` is filled when the program could not be read, and its text becomes the reason in the
  // report.
  SampleCheck check = program ? checkSamples(*reading.task, *program)
                              : checkUnusable(*reading.task, problem.text);
  // A report that could not be written outweighs the result of the samples.
  if (!writeStandardOutput(check.report)) return checkExitBrokenTask;
  return check.allPassed ? checkExitAllPassed : checkExitSomeFailed;
}

}  // namespace tivelka

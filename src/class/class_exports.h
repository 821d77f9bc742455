#pragma once
// What a teacher downloads of a class: the gradebook as CSV and as a spreadsheet
// (with the grading's own writers: batch/grade_report.h's CSV fields and
// files/terminal's spreadsheet file), and a zip of every pupil's latest hand-in of
// each task beside the task file, a folder a task, so that "tivelka grade
// ЗАДАНИЕ.toml FOLDER" grades the folder as the server did.

#include <optional>
#include <string>
#include <vector>

#include "class/class_gradebook.h"
#include "class/class_store.h"

namespace tivelka {

// The standing of a cell in words: "зачтено", "частично", "не сдано".
std::string standingWord(CellStanding standing);

// RFC 4180, UTF-8, LF: "№,ученик", then per task "TITLE: баллы", "TITLE: оценка",
// "TITLE: сдано" (the last hand-in's local time), then "всего"; a row a pupil.
std::string classGradebookCsv(const Gradebook& book);

// The spreadsheet file's bytes, or nothing after recording why not.
std::optional<std::string> classGradebookXlsx(const Gradebook& book, const std::string& className,
                                              int64_t now, std::string& error);

// A name made safe as one part of a path in a zip and on any file system: no
// separators, no characters that some system refuses, not empty, not dots alone.
std::string safeFileName(std::string_view name);

struct ExportedTask {
  TaskRecord task;
  std::string file;  // the latest version's task file
};

// The zip's bytes: "NN TITLE/ЗАДАНИЕ.toml" and "NN TITLE/NNN NAME.ZKS" (or .ZKB), NN
// the task's place and NNN the pupil's number, or nothing after recording why not.
std::optional<std::string> latestHandInsZip(const std::vector<ExportedTask>& tasks,
                                            const std::vector<PupilRecord>& pupils,
                                            const std::vector<HandInRecord>& handIns,
                                            std::string& error);

}  // namespace tivelka

#pragma once
// A class's gradebook: a row a pupil, a column a task, in each cell the hand-in that
// counts (the best or the last, as the task says), its points and mark, the time of
// the pupil's last hand-in of the task and how it stands. The pages, the CSV and the
// spreadsheet show the same rows.

#include <optional>
#include <string>
#include <vector>

#include "class/class_store.h"

namespace tivelka {

enum class CellStanding { passed, partly, none };

struct GradebookCell {
  CellStanding standing = CellStanding::none;
  std::optional<HandInSummary> counted;
  int64_t lastHandIn = 0;  // 0 without one
  std::size_t handIns = 0;
};

struct GradebookRow {
  PupilRecord pupil;
  std::string shownName;  // with the number when another pupil has the same name
  std::vector<GradebookCell> cells;  // in the tasks' order
  uint64_t points = 0;  // of the counted hand-ins
};

struct Gradebook {
  std::vector<TaskRecord> tasks;
  std::vector<GradebookRow> rows;
};

Gradebook makeGradebook(const std::vector<PupilRecord>& pupils, std::vector<TaskRecord> tasks,
                        const std::vector<HandInSummary>& handIns);

// A pupil's name as every page shows it: with "(№N)" when another pupil of the class
// has the same name.
std::string shownPupilName(const PupilRecord& pupil, const std::vector<PupilRecord>& classmates);

}  // namespace tivelka

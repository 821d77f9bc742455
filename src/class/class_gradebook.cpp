/*
 * Lays flat lists of pupils, tasks and hand-in summaries out as a table. Rows and columns are
 * indexed by id, each hand-in is put into its cell, and standings and totals are worked out once
 * the counted hand-ins are settled. Summaries must come oldest first, as both ways of scoring
 * depend on it.
 */
#include "class/class_gradebook.h"

#include <map>

namespace tivelka {
namespace {

// Whether `candidate` counts instead of `counted` for a task scored this way; the
// summaries come oldest first, so that the best is the first to reach its points.
bool countsInstead(Scoring scoring, const HandInSummary& candidate, const HandInSummary& counted) {
  if (scoring == Scoring::last) return true;
  // A tie keeps the earlier one: of 5, 8 and 8 points the second hand-in counts.
  return candidate.points > counted.points;
}

}  // namespace

std::string shownPupilName(const PupilRecord& pupil, const std::vector<PupilRecord>& classmates) {
  // Ids are compared too, so the pupil's own entry in the list is not taken for a namesake.
  for (const PupilRecord& other : classmates)
    if (other.id != pupil.id && other.name == pupil.name)
      return pupil.name + " (№" + std::to_string(pupil.number) + ")";
  return pupil.name;
}

Gradebook makeGradebook(const std::vector<PupilRecord>& pupils, std::vector<TaskRecord> tasks,
                        const std::vector<HandInSummary>& handIns) {
  Gradebook book;
  book.tasks = std::move(tasks);
  std::map<RowId, std::size_t> rowOf, columnOf;
  for (std::size_t i = 0; i < book.tasks.size(); ++i) columnOf[book.tasks[i].id] = i;
  std::map<std::string, int> namesake;
  for (const PupilRecord& pupil : pupils) ++namesake[pupil.name];
  for (const PupilRecord& pupil : pupils) {
    rowOf[pupil.id] = book.rows.size();
    std::string shown = pupil.name;
    if (namesake[pupil.name] > 1) shown += " (№" + std::to_string(pupil.number) + ")";
    book.rows.push_back({pupil, std::move(shown), std::vector<GradebookCell>(book.tasks.size()), 0});
  }
  for (const HandInSummary& handIn : handIns) {
    auto row = rowOf.find(handIn.pupilId);
    auto column = columnOf.find(handIn.taskId);
    // A hand-in whose pupil or task is not in the given lists is left out.
    if (row == rowOf.end() || column == columnOf.end()) continue;
    GradebookCell& cell = book.rows[row->second].cells[column->second];
    ++cell.handIns;
    cell.lastHandIn = std::max(cell.lastHandIn, handIn.submitted);
    if (!cell.counted || countsInstead(book.tasks[column->second].scoring, handIn, *cell.counted))
      cell.counted = handIn;
  }
  for (GradebookRow& row : book.rows) {
    for (GradebookCell& cell : row.cells) {
      // An empty cell keeps its standing of none and adds no points.
      if (!cell.counted) continue;
      cell.standing = cell.counted->allPassed ? CellStanding::passed : CellStanding::partly;
      row.points += cell.counted->points;
    }
  }
  return book;
}

}  // namespace tivelka

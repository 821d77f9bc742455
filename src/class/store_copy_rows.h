#pragma once
// A whole class read from a store and written into one (ClassStore::classCopy,
// addClassCopy), in the statements both stores run as they are. Each store supplies
// the running of a statement; what is read and written, and in which order, is here.

#include <map>
#include <string>
#include <utility>

#include "class/store_rows.h"

namespace tivelka {

// The class's rows, each statement taking the class's id.
inline constexpr const char* kCopyPupils =
    "SELECT number, name, code_hash FROM pupils WHERE class_id = ? ORDER BY number";
inline constexpr const char* kCopyTasks =
    "SELECT id, title, scoring, opens_at, closes_at, created FROM tasks WHERE class_id = ? ORDER BY id";
inline constexpr const char* kCopyVersions =
    "SELECT v.task_id, v.number, v.file, v.uploaded FROM task_versions v JOIN tasks t ON t.id = v.task_id"
    " WHERE t.class_id = ? ORDER BY v.task_id, v.number";
inline constexpr const char* kCopyHandIns =
    "SELECT h.id, p.number, h.task_id, h.kind, h.program, h.submitted FROM hand_ins h"
    " JOIN pupils p ON p.id = h.pupil_id WHERE p.class_id = ? ORDER BY h.submitted, h.id";
inline constexpr const char* kCopyGradings =
    "SELECT g.id, g.hand_in_id, v.number, g.points, g.total, g.mark, g.unusable, g.graded"
    " FROM gradings g JOIN task_versions v ON v.id = g.version_id JOIN hand_ins h ON h.id = g.hand_in_id"
    " JOIN pupils p ON p.id = h.pupil_id WHERE p.class_id = ? ORDER BY g.hand_in_id, v.number";
inline constexpr const char* kCopyVerdicts =
    "SELECT d.grading_id, d.passed, d.reason, d.steps FROM verdicts d JOIN gradings g ON g.id = d.grading_id"
    " JOIN hand_ins h ON h.id = g.hand_in_id JOIN pupils p ON p.id = h.pupil_id"
    " WHERE p.class_id = ? ORDER BY d.grading_id, d.case_index";

// Whether the class is here already (by its codes' salt, which is random for every
// class made), and whether its code is another's.
inline constexpr const char* kClassWithSalt = "SELECT id FROM classes WHERE code_salt = ?";
inline constexpr const char* kClassWithCode = "SELECT id FROM classes WHERE code = ?";

// Bytes among the values of a statement, to be bound as bytes.
struct CopyBytes {
  const std::string& bytes;
};

// The row a number refers to, or a StoreError: a copy refers only to its own rows.
template <class Key>
std::size_t copyPlace(const std::map<Key, std::size_t>& places, const Key& key) {
  auto found = places.find(key);
  if (found == places.end()) throw StoreError("копия класса ссылается на то, чего в ней нет");
  return found->second;
}

// The copy of `record` whose rows `query(sql, onRow)` reads: it runs the statement
// with the class's id and hands each row to onRow. All of it within one transaction.
template <class Query>
ClassCopy readClassCopy(const ClassRecord& record, Query query) {
  ClassCopy copy;
  copy.name = record.name;
  copy.code = record.code;
  copy.codeSalt = record.codeSalt;
  copy.created = record.created;
  query(kCopyPupils, [&](const auto& row) {
    copy.pupils.push_back({static_cast<int>(row.integer(0)), row.text(1), row.text(2)});
  });
  std::map<RowId, std::size_t> taskPlaces;
  query(kCopyTasks, [&](const auto& row) {
    taskPlaces[row.integer(0)] = copy.tasks.size();
    copy.tasks.push_back({row.text(1), scoringOf(row.text(2)), row.optionalInteger(3),
                          row.optionalInteger(4), row.integer(5), {}});
  });
  query(kCopyVersions, [&](const auto& row) {
    copy.tasks[copyPlace(taskPlaces, row.integer(0))].versions.push_back(
        {static_cast<int>(row.integer(1)), row.text(2), row.integer(3)});
  });
  std::map<RowId, std::size_t> handInPlaces;
  query(kCopyHandIns, [&](const auto& row) {
    handInPlaces[row.integer(0)] = copy.handIns.size();
    copy.handIns.push_back({static_cast<int>(row.integer(1)), copyPlace(taskPlaces, row.integer(2)),
                            row.text(3) == "image" ? ProgramKind::image : ProgramKind::source,
                            row.text(4), row.integer(5), {}});
  });
  std::map<RowId, std::pair<std::size_t, std::size_t>> gradingPlaces;
  query(kCopyGradings, [&](const auto& row) {
    ClassCopy::HandIn& handIn = copy.handIns[copyPlace(handInPlaces, row.integer(1))];
    gradingPlaces[row.integer(0)] = {copyPlace(handInPlaces, row.integer(1)), handIn.gradings.size()};
    handIn.gradings.push_back({static_cast<int>(row.integer(2)), static_cast<uint64_t>(row.integer(3)),
                               static_cast<uint64_t>(row.integer(4)), row.text(5), row.text(6),
                               row.integer(7), {}});
  });
  query(kCopyVerdicts, [&](const auto& row) {
    auto found = gradingPlaces.find(row.integer(0));
    if (found == gradingPlaces.end()) return;
    copy.handIns[found->second.first].gradings[found->second.second].cases.push_back(
        {row.integer(1) != 0, row.text(2), static_cast<uint64_t>(row.integer(3))});
  });
  return copy;
}

// Writes the copy for the teacher within the store's one transaction: `find(sql,
// values...)` is the first column of a statement's first row, if any; `insert(sql,
// values...)` the new row's id; `grade(handInId, grading)` writes a grading with its
// verdicts. Nothing is written when the class is here already or its code is taken.
template <class Find, class Insert, class Grade>
ClassCopyAdded writeClassCopy(RowId teacherId, const ClassCopy& copy, Find find, Insert insert,
                              Grade grade) {
  if (std::optional<RowId> here = find(kClassWithSalt, CopyBytes{copy.codeSalt}))
    return {ClassCopyAdded::Outcome::alreadyHere, *here};
  if (find(kClassWithCode, copy.code)) return {ClassCopyAdded::Outcome::codeTaken, 0};
  RowId classId = insert(kClassAdded, teacherId, copy.name, copy.code, CopyBytes{copy.codeSalt}, copy.created);
  std::map<int, RowId> pupils;
  for (const ClassCopy::Pupil& pupil : copy.pupils)
    pupils[pupil.number] =
        insert(kPupilAdded, classId, int64_t{pupil.number}, pupil.name, CopyBytes{pupil.codeHash});
  std::vector<RowId> tasks;
  std::vector<std::map<int, RowId>> versions;
  for (const ClassCopy::Task& task : copy.tasks) {
    RowId taskId = insert(kTaskAdded, classId, task.title, scoringWord(task.scoring), task.created);
    find(kTaskTimesSet, task.opensAt, task.closesAt, taskId);
    tasks.push_back(taskId);
    std::map<int, RowId>& numbered = versions.emplace_back();
    for (const ClassCopy::Version& version : task.versions)
      numbered[version.number] =
          insert(kVersionAdded, taskId, int64_t{version.number}, CopyBytes{version.file}, version.uploaded);
  }
  for (const ClassCopy::HandIn& handIn : copy.handIns) {
    auto pupil = pupils.find(handIn.pupilNumber);
    if (pupil == pupils.end() || handIn.task >= tasks.size())
      throw StoreError("копия класса ссылается на то, чего в ней нет");
    RowId handInId = insert(kHandInAdded, pupil->second, tasks[handIn.task], kindWord(handIn.kind),
                            CopyBytes{handIn.program}, handIn.submitted);
    for (const ClassCopy::Grading& grading : handIn.gradings) {
      auto version = versions[handIn.task].find(grading.versionNumber);
      if (version == versions[handIn.task].end())
        throw StoreError("копия класса ссылается на то, чего в ней нет");
      grade(handInId, GradingRecord{version->second, grading.versionNumber, grading.points, grading.total,
                                    grading.mark, grading.unusable, grading.cases, grading.graded});
    }
  }
  return {ClassCopyAdded::Outcome::added, classId};
}

}  // namespace tivelka

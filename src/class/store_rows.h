#pragma once
// What both stores share besides the schema: the words that stand for the records'
// kinds in the database, the columns of the longer queries, and how a row of each
// query becomes a record. A row is any object with integer(), optionalInteger() and
// text() by column index, as each store's statements have.

#include <optional>
#include <string>

#include "class/class_store.h"

namespace tivelka {

inline const char* scoringWord(Scoring scoring) { return scoring == Scoring::last ? "last" : "best"; }
inline Scoring scoringOf(const std::string& word) { return word == "last" ? Scoring::last : Scoring::best; }
inline const char* kindWord(ProgramKind kind) { return kind == ProgramKind::image ? "image" : "source"; }
inline const char* sessionWord(SessionKind kind) { return kind == SessionKind::pupil ? "pupil" : "teacher"; }
inline const char* signInWord(SignInScope scope) { return scope == SignInScope::schoolClass ? "class" : "teacher"; }

// A key's sign-in count: made when there is none, read, and written back. Both
// engines say these the same way; PostgreSQL adds its row lock to the reading.
inline constexpr const char* kSignInCountMade =
    "INSERT INTO sign_in_counts (scope, subject_id, window_start, last_attempt, attempts)"
    " VALUES (?, ?, 0, 0, 0) ON CONFLICT (scope, subject_id) DO NOTHING";
inline constexpr const char* kSignInCountRead =
    "SELECT window_start, last_attempt, attempts FROM sign_in_counts WHERE scope = ? AND subject_id = ?";
inline constexpr const char* kSignInCountWritten =
    "UPDATE sign_in_counts SET window_start = ?, last_attempt = ?, attempts = ?"
    " WHERE scope = ? AND subject_id = ?";

inline SignInCount signInCountFrom(const auto& row) {
  return {row.integer(0), row.integer(1), static_cast<int>(row.integer(2))};
}

// The latest version of each task, joined to it as v.
inline constexpr const char* kTaskColumns =
    "SELECT t.id, t.class_id, t.title, t.scoring, t.opens_at, t.closes_at, t.created, v.id, v.number"
    " FROM tasks t JOIN task_versions v ON v.task_id = t.id"
    " AND v.number = (SELECT MAX(number) FROM task_versions WHERE task_id = t.id) ";

inline constexpr const char* kHandInColumns =
    "SELECT h.id, h.pupil_id, h.task_id, h.kind, h.program, h.submitted FROM hand_ins h ";

inline TeacherRecord teacherFrom(const auto& row) { return {row.integer(0), row.text(1), row.text(2)}; }

inline ClassRecord classFrom(const auto& row) {
  return {row.integer(0), row.integer(1), row.text(2), row.text(3), row.text(4), row.integer(5)};
}

inline PupilRecord pupilFrom(const auto& row) {
  return {row.integer(0), row.integer(1), row.text(2), static_cast<int>(row.integer(3))};
}

inline TaskRecord taskFrom(const auto& row) {
  TaskRecord task;
  task.id = row.integer(0);
  task.classId = row.integer(1);
  task.title = row.text(2);
  task.scoring = scoringOf(row.text(3));
  task.opensAt = row.optionalInteger(4);
  task.closesAt = row.optionalInteger(5);
  task.created = row.integer(6);
  task.latestVersionId = row.integer(7);
  task.latestVersion = static_cast<int>(row.integer(8));
  return task;
}

inline HandInRecord handInFrom(const auto& row) {
  HandInRecord handIn;
  handIn.id = row.integer(0);
  handIn.pupilId = row.integer(1);
  handIn.taskId = row.integer(2);
  handIn.kind = row.text(3) == "image" ? ProgramKind::image : ProgramKind::source;
  handIn.program = row.text(4);
  handIn.submitted = row.integer(5);
  return handIn;
}

inline std::optional<TaskVersionRecord> versionFrom(auto& select) {
  if (!select.step()) return std::nullopt;
  return TaskVersionRecord{select.integer(0), select.integer(1),
                           static_cast<int>(select.integer(2)), select.text(3), select.integer(4)};
}

// The columns of the gradebook's query: a hand-in with its latest grading.
inline HandInSummary summaryFrom(const auto& select) {
  HandInSummary summary;
  summary.id = select.integer(0);
  summary.pupilId = select.integer(1);
  summary.taskId = select.integer(2);
  summary.submitted = select.integer(3);
  summary.points = static_cast<uint64_t>(select.integer(4));
  summary.total = static_cast<uint64_t>(select.integer(5));
  summary.mark = select.text(6);
  summary.versionNumber = static_cast<int>(select.integer(7));
  summary.allPassed = select.text(8).empty() && summary.points == summary.total;
  return summary;
}

inline SessionRecord sessionFrom(const auto& select) {
  return SessionRecord{select.text(0) == "pupil" ? SessionKind::pupil : SessionKind::teacher,
                       select.integer(1), select.integer(2)};
}

}  // namespace tivelka

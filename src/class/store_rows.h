#pragma once
// What both stores share besides the schema: the words that stand for the records'
// kinds in the database, the statements both run, and how a row of each query
// becomes a record. A row is any object with integer(), optionalInteger() and
// text() by column index, as each store's statements have.

#include <optional>
#include <string>

#include "class/class_store.h"

namespace tivelka {

inline const char* scoringWord(Scoring scoring) { return scoring == Scoring::last ? "last" : "best"; }
inline Scoring scoringOf(const std::string& word) { return word == "last" ? Scoring::last : Scoring::best; }
inline const char* kindWord(ProgramKind kind) { return kind == ProgramKind::image ? "image" : "source"; }
inline const char* sessionWord(SessionKind kind) { return kind == SessionKind::pupil ? "pupil" : "teacher"; }
inline const char* signInWord(SignInScope scope) {
  return scope == SignInScope::schoolClass ? "class" : "teacher";
}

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

// The statements both stores run as they are, so that the two databases answer the
// same questions in the same words. The PostgreSQL store adds "RETURNING id" to an
// insert whose new key it needs.

// A teacher, a class, a pupil, a task version and a session by what the pages look
// them up by.
inline constexpr const char* kTeacherByName =
    "SELECT id, name, password_hash FROM teachers WHERE name = ?";
inline constexpr const char* kTeacherById = "SELECT id, name, password_hash FROM teachers WHERE id = ?";
inline constexpr const char* kClassesOfTeacher =
    "SELECT id, teacher_id, name, code, code_salt, created FROM classes"
    " WHERE teacher_id = ? ORDER BY created, id";
inline constexpr const char* kClassById =
    "SELECT id, teacher_id, name, code, code_salt, created FROM classes WHERE id = ?";
inline constexpr const char* kClassByCode =
    "SELECT id, teacher_id, name, code, code_salt, created FROM classes WHERE code = ?";
inline constexpr const char* kPupilsOfClass =
    "SELECT id, class_id, name, number FROM pupils WHERE class_id = ? ORDER BY number";
inline constexpr const char* kPupilById = "SELECT id, class_id, name, number FROM pupils WHERE id = ?";
inline constexpr const char* kPupilByCode =
    "SELECT id, class_id, name, number FROM pupils WHERE class_id = ? AND code_hash = ?";
inline constexpr const char* kVersionById =
    "SELECT id, task_id, number, file, uploaded FROM task_versions WHERE id = ?";
inline constexpr const char* kVersionNumbered =
    "SELECT id, task_id, number, file, uploaded FROM task_versions WHERE task_id = ? AND number = ?";

inline constexpr const char* kSessionOf =
    "SELECT kind, subject_id, expires FROM sessions WHERE token_hash = ? AND expires > ?";

// The writes and small reads both stores run as they are (teachers, classes, the
// roster, tasks and their versions, hand-ins, gradings replaced on a regrade, sessions).
inline constexpr const char* kTeacherAdded =
    "INSERT INTO teachers (name, password_hash, created) VALUES (?, ?, ?)";
inline constexpr const char* kClassAdded =
    "INSERT INTO classes (teacher_id, name, code, code_salt, created) VALUES (?, ?, ?, ?, ?)";
inline constexpr const char* kHandInAdded =
    "INSERT INTO hand_ins (pupil_id, task_id, kind, program, submitted) VALUES (?, ?, ?, ?, ?)";
inline constexpr const char* kTeacherPasswordSet =
    "UPDATE teachers SET password_hash = ? WHERE id = ?";
inline constexpr const char* kTeacherSessionsRemoved =
    "DELETE FROM sessions WHERE kind = 'teacher' AND subject_id = ?";
inline constexpr const char* kLastPupilNumber =
    "SELECT COALESCE(MAX(number), 0) FROM pupils WHERE class_id = ?";
inline constexpr const char* kPupilAdded =
    "INSERT INTO pupils (class_id, number, name, code_hash) VALUES (?, ?, ?, ?)";
inline constexpr const char* kPupilCodeReplaced =
    "UPDATE pupils SET code_hash = ? WHERE id = ?";
inline constexpr const char* kPupilSessionsRemoved =
    "DELETE FROM sessions WHERE kind = 'pupil' AND subject_id = ?";
inline constexpr const char* kPupilCountOf =
    "SELECT COUNT(*) FROM pupils WHERE class_id = ?";
inline constexpr const char* kTaskAdded =
    "INSERT INTO tasks (class_id, title, scoring, created) VALUES (?, ?, ?, ?)";
inline constexpr const char* kFirstVersionAdded =
    "INSERT INTO task_versions (task_id, number, file, uploaded) VALUES (?, 1, ?, ?)";
inline constexpr const char* kTaskTitleSet =
    "UPDATE tasks SET title = ? WHERE id = ?";
inline constexpr const char* kLastVersionNumber =
    "SELECT COALESCE(MAX(number), 0) FROM task_versions WHERE task_id = ?";
inline constexpr const char* kVersionAdded =
    "INSERT INTO task_versions (task_id, number, file, uploaded) VALUES (?, ?, ?, ?)";
inline constexpr const char* kTaskTimesSet =
    "UPDATE tasks SET opens_at = ?, closes_at = ? WHERE id = ?";
inline constexpr const char* kTaskScoringSet =
    "UPDATE tasks SET scoring = ? WHERE id = ?";
inline constexpr const char* kGradingOfVersionRemoved =
    "DELETE FROM gradings WHERE hand_in_id = ? AND version_id = ?";
inline constexpr const char* kSessionAdded =
    "INSERT INTO sessions (token_hash, kind, subject_id, expires) VALUES (?, ?, ?, ?)";
inline constexpr const char* kSessionRemoved =
    "DELETE FROM sessions WHERE token_hash = ?";
inline constexpr const char* kExpiredSessionsRemoved =
    "DELETE FROM sessions WHERE expires <= ?";

// A grading written, and a hand-in's grading on its latest version with its verdicts.
inline constexpr const char* kGradingAdded =
    "INSERT INTO gradings (hand_in_id, version_id, points, total, mark, unusable, graded)"
    " VALUES (?, ?, ?, ?, ?, ?, ?)";
inline constexpr const char* kLatestGradingOf =
    "SELECT g.id, g.version_id, v.number, g.points, g.total, g.mark, g.unusable, g.graded"
    " FROM gradings g JOIN task_versions v ON v.id = g.version_id"
    " WHERE g.hand_in_id = ? ORDER BY v.number DESC LIMIT 1";
inline constexpr const char* kVerdictsOf =
    "SELECT passed, reason, steps FROM verdicts WHERE grading_id = ? ORDER BY case_index";

// The gradebook's hand-ins of a class, each with its latest grading (summaryFrom).
inline constexpr const char* kHandInSummariesOfClass =
    "SELECT h.id, h.pupil_id, h.task_id, h.submitted, g.points, g.total, g.mark, v.number,"
    " g.unusable FROM hand_ins h JOIN pupils p ON p.id = h.pupil_id"
    " JOIN gradings g ON g.hand_in_id = h.id JOIN task_versions v ON v.id = g.version_id"
    " WHERE p.class_id = ? AND v.number = (SELECT MAX(v2.number) FROM gradings g2"
    " JOIN task_versions v2 ON v2.id = g2.version_id WHERE g2.hand_in_id = h.id)"
    " ORDER BY h.submitted, h.id";

// How many hand-ins of a task a pupil has made, counted without reading them.
inline constexpr const char* kHandInCountOf =
    "SELECT COUNT(*) FROM hand_ins WHERE pupil_id = ? AND task_id = ?";

// What follows kHandInColumns: a pupil's hand-ins (of one task), the newest first;
// each pupil's latest of each task of a class; those a version has not graded.
inline constexpr const char* kHandInsOfPupilTask =
    "WHERE h.pupil_id = ? AND h.task_id = ? ORDER BY h.submitted DESC, h.id DESC";
inline constexpr const char* kHandInsOfPupil = "WHERE h.pupil_id = ? ORDER BY h.submitted DESC, h.id DESC";
inline constexpr const char* kLatestHandInsOfClass =
    "JOIN pupils p ON p.id = h.pupil_id WHERE p.class_id = ? AND h.id = (SELECT h2.id FROM"
    " hand_ins h2 WHERE h2.pupil_id = h.pupil_id AND h2.task_id = h.task_id"
    " ORDER BY h2.submitted DESC, h2.id DESC LIMIT 1) ORDER BY h.task_id, p.number";
inline constexpr const char* kHandInsNotGradedOn =
    "WHERE h.task_id = ? AND NOT EXISTS (SELECT 1 FROM gradings g WHERE g.hand_in_id = h.id"
    " AND g.version_id = ?) ORDER BY h.id";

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

inline TaskVersionRecord versionRecordFrom(const auto& row) {
  return TaskVersionRecord{row.integer(0), row.integer(1), static_cast<int>(row.integer(2)),
                           row.text(3), row.integer(4)};
}

inline std::optional<TaskVersionRecord> versionFrom(auto& select) {
  if (!select.step()) return std::nullopt;
  return versionRecordFrom(select);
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

#pragma once
// Everything the class server keeps, behind one interface: teachers, classes,
// pupils, tasks and their versions, hand-ins with their gradings and each case's
// verdict, and sessions. The pages and the pupils' requests see only this; the
// embedded database (class/sqlite_store.h) and PostgreSQL (class/postgres_store.h)
// implement it.
//
// Every operation is whole or not at all. One that records a hand-in returns only
// once the hand-in is on disk, so that a hand-in acknowledged to a pupil survives
// the server being killed at any moment. Moments are seconds since 1970 in UTC.
// Texts are UTF-8 as they came; they are escaped where they are shown, never here.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tivelka {

using RowId = int64_t;

struct TeacherRecord {
  RowId id = 0;
  std::string name;
  std::string passwordHash;  // Argon2id, in libsodium's string form
};

struct ClassRecord {
  RowId id = 0;
  RowId teacherId = 0;
  std::string name;
  std::string code;  // the class code of the slips: digits, unique
  std::string codeSalt;  // the salt of its pupils' personal codes
  int64_t created = 0;
};

struct PupilRecord {
  RowId id = 0;
  RowId classId = 0;
  std::string name;
  int number = 0;  // the place in the class's list, from 1, never reused
};

struct PupilDraft {
  std::string name;
  std::string codeHash;
};

// Which hand-in of a pupil counts for a task.
enum class Scoring { best, last };

struct TaskRecord {
  RowId id = 0;
  RowId classId = 0;
  std::string title;  // the latest version's
  Scoring scoring = Scoring::best;
  std::optional<int64_t> opensAt;  // open from then on; never without it
  std::optional<int64_t> closesAt;  // closed from then on
  int64_t created = 0;
  RowId latestVersionId = 0;
  int latestVersion = 0;  // numbered from 1

  bool openAt(int64_t moment) const {
    return opensAt && *opensAt <= moment && (!closesAt || moment < *closesAt);
  }
};

struct TaskVersionRecord {
  RowId id = 0;
  RowId taskId = 0;
  int number = 0;
  std::string file;  // the task file as uploaded
  int64_t uploaded = 0;
};

enum class ProgramKind { source, image };

struct CaseResult {
  bool passed = false;
  std::string reason;  // why not
  uint64_t steps = 0;
};

// A hand-in graded on one version of its task.
struct GradingRecord {
  RowId versionId = 0;
  int versionNumber = 0;
  uint64_t points = 0;
  uint64_t total = 0;
  std::string mark;  // empty without one
  std::string unusable;  // why the program could not be run; empty when it could
  std::vector<CaseResult> cases;  // in the task's order
  int64_t graded = 0;
};

struct HandInRecord {
  RowId id = 0;
  RowId pupilId = 0;
  RowId taskId = 0;
  ProgramKind kind = ProgramKind::source;
  std::string program;  // a source file (code page 866, CR LF, 0x1A) or a 512-byte image
  int64_t submitted = 0;
  GradingRecord grading;  // on the latest version it was graded on
};

// What a gradebook needs of a hand-in: no program, no verdicts.
struct HandInSummary {
  RowId id = 0;
  RowId pupilId = 0;
  RowId taskId = 0;
  int64_t submitted = 0;
  uint64_t points = 0;
  uint64_t total = 0;
  std::string mark;
  int versionNumber = 0;
  bool allPassed = false;
};

enum class SessionKind { teacher, pupil };

struct SessionRecord {
  SessionKind kind = SessionKind::teacher;
  RowId subjectId = 0;  // the teacher or the pupil
  int64_t expires = 0;
};

// Whose sign-ins are counted: a teacher account's or a class code's.
enum class SignInScope { teacher, schoolClass };

// The failed sign-in attempts on one key within a window (class/sign_in_throttle.h).
struct SignInCount {
  int64_t windowStart = 0;
  int64_t lastAttempt = 0;
  int attempts = 0;
};

// A whole class as it moves between servers (tivelka class export, import): the
// class, its roster with the personal codes' hashes, its tasks with every version,
// and its pupils' hand-ins with every grading. Rows refer to each other by what
// stays when they are renumbered: a pupil by its number in the class, a task by its
// place in `tasks`, a version by its number in its task. Its teacher and sessions do
// not move.
struct ClassCopy {
  struct Pupil {
    int number = 0;
    std::string name;
    std::string codeHash;
  };
  struct Version {
    int number = 0;
    std::string file;
    int64_t uploaded = 0;
  };
  struct Task {
    std::string title;
    Scoring scoring = Scoring::best;
    std::optional<int64_t> opensAt;
    std::optional<int64_t> closesAt;
    int64_t created = 0;
    std::vector<Version> versions;  // by number, from 1
  };
  struct Grading {
    int versionNumber = 0;
    uint64_t points = 0;
    uint64_t total = 0;
    std::string mark;
    std::string unusable;
    int64_t graded = 0;
    std::vector<CaseResult> cases;
  };
  struct HandIn {
    int pupilNumber = 0;
    std::size_t task = 0;  // the place in `tasks`
    ProgramKind kind = ProgramKind::source;
    std::string program;
    int64_t submitted = 0;
    std::vector<Grading> gradings;  // by version number
  };
  std::string name;
  std::string code;
  std::string codeSalt;
  int64_t created = 0;
  std::vector<Pupil> pupils;  // by number
  std::vector<Task> tasks;  // as they were made
  std::vector<HandIn> handIns;  // as they were handed in
};

// What an import of a class made of it.
struct ClassCopyAdded {
  enum class Outcome {
    added,  // as `classId`
    codeTaken,  // the class code is another class's here: nothing added
    alreadyHere,  // this very class (its codes' salt) is `classId` here: nothing added
  };
  Outcome outcome = Outcome::added;
  RowId classId = 0;
};

class ClassStore {
 public:
  virtual ~ClassStore() = default;

  // The version of the schema the database has been brought up to.
  virtual int schemaVersion() = 0;

  // Nothing when the name is taken.
  virtual std::optional<RowId> addTeacher(const std::string& name, const std::string& passwordHash,
                                          int64_t now) = 0;
  virtual std::optional<TeacherRecord> teacherByName(const std::string& name) = 0;
  virtual std::optional<TeacherRecord> teacher(RowId id) = 0;
  // Also ends the teacher's sessions.
  virtual void setTeacherPassword(RowId id, const std::string& passwordHash) = 0;

  // Nothing when the code is taken.
  virtual std::optional<RowId> addClass(RowId teacherId, const std::string& name,
                                        const std::string& code, const std::string& codeSalt,
                                        int64_t now) = 0;
  virtual std::vector<ClassRecord> classesOf(RowId teacherId) = 0;
  virtual std::optional<ClassRecord> classById(RowId id) = 0;
  virtual std::optional<ClassRecord> classByCode(const std::string& code) = 0;

  // The pupils, numbered after the class's last; nothing (and none added) when a code
  // hash is already the class's.
  virtual std::optional<std::vector<RowId>> addPupils(RowId classId,
                                                      const std::vector<PupilDraft>& pupils) = 0;
  virtual std::vector<PupilRecord> pupilsOf(RowId classId) = 0;
  virtual std::optional<PupilRecord> pupil(RowId id) = 0;
  virtual std::optional<PupilRecord> pupilByCode(RowId classId, const std::string& codeHash) = 0;
  // A new code for a lost slip: false when the hash is another pupil's. Ends the
  // pupil's sessions.
  virtual bool replacePupilCode(RowId pupilId, const std::string& codeHash) = 0;
  virtual std::size_t pupilCount(RowId classId) = 0;

  // A task with its first version.
  virtual RowId addTask(RowId classId, const std::string& title, Scoring scoring,
                        const std::string& file, int64_t now) = 0;
  // The new version's number.
  virtual int addTaskVersion(RowId taskId, const std::string& title, const std::string& file,
                             int64_t now) = 0;
  virtual std::vector<TaskRecord> tasksOf(RowId classId) = 0;
  virtual std::optional<TaskRecord> task(RowId id) = 0;
  virtual std::optional<TaskVersionRecord> taskVersion(RowId versionId) = 0;
  virtual std::optional<TaskVersionRecord> taskVersionNumbered(RowId taskId, int number) = 0;
  virtual void setTaskTimes(RowId taskId, std::optional<int64_t> opensAt,
                            std::optional<int64_t> closesAt) = 0;
  virtual void setTaskScoring(RowId taskId, Scoring scoring) = 0;

  // Returns once the hand-in and its grading are on disk.
  virtual RowId recordHandIn(RowId pupilId, RowId taskId, ProgramKind kind,
                             const std::string& program, int64_t submitted,
                             const GradingRecord& grading) = 0;
  // A grading of a hand-in on another version (a regrade); one on the same version
  // is replaced.
  virtual void addGrading(RowId handInId, const GradingRecord& grading) = 0;
  virtual std::optional<HandInRecord> handIn(RowId id) = 0;
  // A pupil's hand-ins, the newest first; of one task when `taskId` is given.
  virtual std::vector<HandInRecord> handInsOf(RowId pupilId, std::optional<RowId> taskId) = 0;
  // How many hand-ins of a task a pupil has made (a store counts them without reading them).
  virtual std::size_t handInCount(RowId pupilId, RowId taskId) { return handInsOf(pupilId, taskId).size(); }
  // Every hand-in of a class's pupils, oldest first.
  virtual std::vector<HandInSummary> handInSummaries(RowId classId) = 0;
  // Each pupil's latest hand-in of each task of the class, with its program.
  virtual std::vector<HandInRecord> latestHandIns(RowId classId) = 0;
  // The hand-ins of a task that have no grading on the given version.
  virtual std::vector<HandInRecord> handInsNotGradedOn(RowId taskId, RowId versionId) = 0;

  virtual void addSession(const std::string& tokenHash, const SessionRecord& session) = 0;
  // The session while it has not expired.
  virtual std::optional<SessionRecord> session(const std::string& tokenHash, int64_t now) = 0;
  virtual void removeSession(const std::string& tokenHash) = 0;
  virtual void removeExpiredSessions(int64_t now) = 0;

  // Hands `change` the key's count as it is (all zero when there is none) and keeps
  // what it returns, or leaves the count when it returns nothing; no other change of
  // the key's count, by this server or another on the same database, comes between.
  using SignInChange = std::function<std::optional<SignInCount>(const SignInCount&)>;
  virtual void changeSignInCount(SignInScope scope, RowId key, const SignInChange& change) = 0;

  // The class as it is at one moment (one transaction); nothing when there is none.
  virtual std::optional<ClassCopy> classCopy(RowId classId) = 0;
  // The class given to a teacher under new row numbers, whole or not at all.
  virtual ClassCopyAdded addClassCopy(RowId teacherId, const ClassCopy& copy) = 0;
};

// Which failures of the database a visitor is told of as such, because they pass:
// the database could not be reached (PostgreSQL restarting, its connection broken)
// or could not be written (its disk full); any other is the server's own.
enum class StoreFault { other, unreachable, unwritable };

// Why the store could not be opened or an operation failed: a message for the
// administrator, in Russian.
class StoreError : public std::runtime_error {
 public:
  explicit StoreError(const std::string& message, StoreFault fault = StoreFault::other)
      : std::runtime_error(message), fault_(fault) {}
  StoreFault fault() const { return fault_; }

 private:
  StoreFault fault_;
};

}  // namespace tivelka

#pragma once
// The class server's store in an SQLite database file: the embedded default
// ("--db sqlite:FILE"). The schema is made and brought up to date by versioned
// migrations when the file is opened (its version in PRAGMA user_version); the
// journal is a write-ahead log with full synchronisation, so that a committed
// hand-in is on disk. Every statement takes its values as parameters. One
// connection, used by one thread at a time.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "class/class_store.h"
#include "class/store_schema.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tivelka {

class SqliteStore final : public ClassStore {
 public:
  // Opens (creating it if need be) and migrates the file; throws StoreError.
  // `upToVersion` stops the migrations early (for tests of an older database).
  explicit SqliteStore(const std::string& path, int upToVersion = latestSchemaVersion());
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  int schemaVersion() override;
  // A consistent copy of the whole database into `target` while others may write to
  // it (SQLite's online backup); the message of what failed, or empty.
  std::string backupTo(const std::string& target);
  // The database's own check of itself: "ok" when it is whole.
  std::string integrityCheck();

  std::optional<RowId> addTeacher(const std::string& name, const std::string& passwordHash,
                                  int64_t now) override;
  std::optional<TeacherRecord> teacherByName(const std::string& name) override;
  std::optional<TeacherRecord> teacher(RowId id) override;
  void setTeacherPassword(RowId id, const std::string& passwordHash) override;

  std::optional<RowId> addClass(RowId teacherId, const std::string& name, const std::string& code,
                                const std::string& codeSalt, int64_t now) override;
  std::vector<ClassRecord> classesOf(RowId teacherId) override;
  std::optional<ClassRecord> classById(RowId id) override;
  std::optional<ClassRecord> classByCode(const std::string& code) override;

  std::optional<std::vector<RowId>> addPupils(RowId classId,
                                              const std::vector<PupilDraft>& pupils) override;
  std::vector<PupilRecord> pupilsOf(RowId classId) override;
  std::optional<PupilRecord> pupil(RowId id) override;
  std::optional<PupilRecord> pupilByCode(RowId classId, const std::string& codeHash) override;
  bool replacePupilCode(RowId pupilId, const std::string& codeHash) override;
  std::size_t pupilCount(RowId classId) override;

  RowId addTask(RowId classId, const std::string& title, Scoring scoring, const std::string& file,
                int64_t now) override;
  int addTaskVersion(RowId taskId, const std::string& title, const std::string& file,
                     int64_t now) override;
  std::vector<TaskRecord> tasksOf(RowId classId) override;
  std::optional<TaskRecord> task(RowId id) override;
  std::optional<TaskVersionRecord> taskVersion(RowId versionId) override;
  std::optional<TaskVersionRecord> taskVersionNumbered(RowId taskId, int number) override;
  void setTaskTimes(RowId taskId, std::optional<int64_t> opensAt,
                    std::optional<int64_t> closesAt) override;
  void setTaskScoring(RowId taskId, Scoring scoring) override;

  RowId recordHandIn(RowId pupilId, RowId taskId, ProgramKind kind, const std::string& program,
                     int64_t submitted, const GradingRecord& grading) override;
  void addGrading(RowId handInId, const GradingRecord& grading) override;
  std::optional<HandInRecord> handIn(RowId id) override;
  std::vector<HandInRecord> handInsOf(RowId pupilId, std::optional<RowId> taskId) override;
  std::size_t handInCount(RowId pupilId, RowId taskId) override;
  std::vector<HandInSummary> handInSummaries(RowId classId) override;
  std::vector<HandInRecord> latestHandIns(RowId classId) override;
  std::vector<HandInRecord> handInsNotGradedOn(RowId taskId, RowId versionId) override;

  void addSession(const std::string& tokenHash, const SessionRecord& session) override;
  std::optional<SessionRecord> session(const std::string& tokenHash, int64_t now) override;
  void removeSession(const std::string& tokenHash) override;
  void removeExpiredSessions(int64_t now) override;
  void changeSignInCount(SignInScope scope, RowId key, const SignInChange& change) override;

  std::optional<ClassCopy> classCopy(RowId classId) override;
  ClassCopyAdded addClassCopy(RowId teacherId, const ClassCopy& copy) override;

 private:
  class Statement;
  template <class Value>
  static void bindValue(Statement& statement, const Value& value);
  struct KeptStatement {
    sqlite3_stmt* statement = nullptr;
    bool inUse = false;
  };
  Statement prepare(const char* sql);
  void close();
  void execute(const char* sql);
  void useWriteAheadLog(const std::string& path);
  void migrate(int upToVersion);
  std::vector<HandInRecord> handInsWhere(const char* sql, RowId first, std::optional<RowId> second);
  void fillGrading(HandInRecord& handIn);
  void writeGrading(RowId handInId, const GradingRecord& grading);

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, KeptStatement> kept_;  // by the text of their SQL
};

}  // namespace tivelka

#pragma once
// The class server's store in a PostgreSQL database ("--db postgresql://..."), for a
// school or a district whose servers share one database. The schema and its
// migrations are those of the embedded store (class/store_schema.h); migrations are
// applied under an advisory lock, so that servers started together wait for the one
// that migrates. A small pool of connections serves the server's threads side by
// side and mends itself when a connection breaks. Every statement takes its values
// as parameters; a committed hand-in is on the database's disk (synchronous commit,
// the database's default) before the call returns.

#include <cstddef>
#include <string>

#include "class/class_store.h"
#include "class/postgres_pool.h"
#include "class/store_schema.h"

namespace tivelka {

// Connections to the database that one server keeps at most.
inline constexpr std::size_t kPostgresConnections = 8;

// Whether --db names a PostgreSQL database: "postgresql://..." or "postgres://...";
// the address alone ("postgresql://") leaves everything to the PG* variables.
bool namesPostgres(const std::string& database);

// A PostgreSQL address as a terminal or a log may show it: without the password of
// its user part ("user:secret@host") or of its parameters ("?password=secret").
std::string withoutPassword(const std::string& address);

class PostgresStore final : public ClassStore {
 public:
  // Connects and migrates; throws StoreError. `upToVersion` stops the migrations
  // early (for tests of an older database).
  explicit PostgresStore(const std::string& connection, int upToVersion = latestSchemaVersion(),
                         std::size_t connections = kPostgresConnections);

  int schemaVersion() override;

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
  std::vector<HandInRecord> handInsWhere(PostgresConnection* connection, const char* sql, RowId first,
                                         std::optional<RowId> second);
  void fillGrading(PostgresConnection* connection, HandInRecord& handIn);
  void writeGrading(PostgresConnection* connection, RowId handInId, const GradingRecord& grading);
  void migrate(int upToVersion);

  PostgresPool pool_;
};

}  // namespace tivelka

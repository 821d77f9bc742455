/*
 * Keeps the program's records in one SQLite file over a single connection, db_, shared under
 * mutex_. A typical method takes the lock, gets a Statement from prepare, binds values, steps and
 * turns rows into records. The lock is declared first, so statements and transactions are
 * destroyed, and cached statements handed back to kept_, while it is still held. Writes of several
 * statements run in a WriteTransaction, which rolls back on a throw or an early return.
 * writeGrading, fillGrading and handInsWhere take no lock and rely on their callers for it.
 */
#include "class/sqlite_store.h"

#include <sqlite3.h>

#include <type_traits>
#include <utility>

#include "class/store_copy_rows.h"
#include "class/store_rows.h"
#include "class/store_schema.h"
#include "platform/wall_clock.h"

namespace tivelka {
namespace {

// How long a writer waits for another process's write (add-teacher beside a running
// server) before it gives up.
constexpr int kBusyWaitMilliseconds = 10000;

// The connection's last failure: a full disk, or a file that could not be written
// or made longer (a write over the file-size limit is one), is the database that
// cannot be written.
StoreError failureOf(sqlite3* db, const std::string& message) {
  // Has to run before any further call on db, because SQLite remembers just the latest code. The
  // extended code is needed: the plain one is SQLITE_IOERR for failed reads and failed writes
  // alike, and a failed read must stay StoreFault::other.
  int code = sqlite3_extended_errcode(db);
  bool unwritable = code == SQLITE_FULL || code == SQLITE_IOERR_WRITE || code == SQLITE_IOERR_TRUNCATE ||
                    code == SQLITE_IOERR_SHMSIZE;
  return StoreError("база данных: " + message, unwritable ? StoreFault::unwritable : StoreFault::other);
}

}  // namespace

// A prepared statement: values bound in order, columns read by index. Each text of
// SQL is prepared once and kept (parsing it again cost more than running it); a
// statement taken from the store's cache goes back to it reset when done with, and
// one whose text is already in use meanwhile is prepared on its own.
class SqliteStore::Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) fail();
  }
  Statement(sqlite3* db, KeptStatement& kept) : db_(db), statement_(kept.statement), kept_(&kept) {
    kept.inUse = true;
  }
  ~Statement() {
    // Without kept_ the statement is owned here and finalized, which does nothing for a null one.
    // With kept_, a null statement_ marks an object that was moved from: the receiver now holds
    // the loan, so inUse must stay true. The reset also ends a read that was left before its last
    // row.
    if (!kept_) {
      sqlite3_finalize(statement_);
    } else if (statement_) {
      sqlite3_reset(statement_);
      sqlite3_clear_bindings(statement_);
      kept_->inUse = false;
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept
      : db_(other.db_),
        statement_(std::exchange(other.statement_, nullptr)),
        kept_(other.kept_),
        next_(other.next_) {}

  // next_ starts at 0 and SQLite numbers parameters from 1, so bind(a).bind(b) fills 1 and 2. The
  // counter never goes back, so a Statement is bound once, in placeholder order; a value too many
  // gives SQLITE_RANGE and throws.
  Statement& bind(int64_t value) {
    check(sqlite3_bind_int64(statement_, ++next_, value));
    return *this;
  }
  Statement& bind(const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary, such as the one made
    // by bind(const char*), may die straight after. data() is not null even for an empty string,
    // which is therefore stored as empty text and not as NULL.
    check(sqlite3_bind_text(statement_, ++next_, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  Statement& bind(const char* text) { return bind(std::string(text)); }
  // SQLite never finds a BLOB equal to a TEXT, even with the same bytes. A value written with
  // bindBlob must therefore be looked up with bindBlob too, as the code hashes and session token
  // hashes are.
  Statement& bindBlob(const std::string& bytes) {
    check(sqlite3_bind_blob(statement_, ++next_, bytes.data(), static_cast<int>(bytes.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  Statement& bind(std::optional<int64_t> value) {
    if (value) return bind(*value);
    check(sqlite3_bind_null(statement_, ++next_));
    return *this;
  }

  // True at a row, false when done; a broken constraint is thrown unless `constraint`
  // takes it.
  bool step(bool* constraint = nullptr) {
    int status = sqlite3_step(statement_);
    if (status == SQLITE_ROW) return true;
    if (status == SQLITE_DONE) return false;
    // Extended codes are switched on, so the low byte is compared: a broken UNIQUE is 2067, and
    // 2067 & 0xff is 19, SQLITE_CONSTRAINT. Every kind of constraint counts here, not just a
    // duplicate.
    if (constraint && (status & 0xff) == SQLITE_CONSTRAINT) {
      *constraint = true;
      return false;
    }
    fail();
    return false;
  }
  void run() {
    while (step()) {
    }
  }
  // The first column of the one row, the statement then done with.
  int64_t single() {
    // No row and a NULL column both give 0, so a caller that adds one to the last number starts at
    // 1 when there is none yet.
    int64_t value = step() ? integer(0) : 0;
    sqlite3_reset(statement_);
    return value;
  }

  int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
  std::optional<int64_t> optionalInteger(int column) const {
    // sqlite3_column_int64 turns NULL into 0, so the type is asked first to keep an absent value
    // apart from a stored 0.
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
    return integer(column);
  }
  std::string text(int column) const {
    // Read as a blob so that one method serves text and bytes, with zero bytes inside kept. SQLite
    // gives a null pointer for NULL and for a zero-length blob; both become an empty string here.
    const void* bytes = sqlite3_column_blob(statement_, column);
    int size = sqlite3_column_bytes(statement_, column);
    return bytes ? std::string(static_cast<const char*>(bytes), std::size_t(size)) : std::string();
  }

 private:
  void check(int status) {
    if (status != SQLITE_OK) fail();
  }
  [[noreturn]] void fail() { throw failureOf(db_, sqlite3_errmsg(db_)); }

  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
  KeptStatement* kept_ = nullptr;
  int next_ = 0;
};

namespace {

// A write transaction that is rolled back unless committed.
class WriteTransaction {
 public:
  // BEGIN IMMEDIATE takes the write lock at once, so another process cannot change what a method
  // has read before it writes. When the begin fails, the constructor throws, the destructor does
  // not run and no ROLLBACK is sent.
  explicit WriteTransaction(sqlite3* db, const char* begin = "BEGIN IMMEDIATE") : db_(db) {
    exec(begin);
  }
  ~WriteTransaction() {
    if (!committed_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  void commit() {
    exec("COMMIT");
    // Set after COMMIT has succeeded: if it throws, the destructor still rolls back, and the
    // connection is not left inside a transaction in which the next BEGIN would fail.
    committed_ = true;
  }

 private:
  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw failureOf(db_, sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  bool committed_ = false;
};

}  // namespace

SqliteStore::SqliteStore(const std::string& path, int upToVersion) {
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a connection even when opening fails. It holds the message, which
    // is copied first, and must still be closed; a null one means there was no memory for it.
    std::string message = db_ ? sqlite3_errmsg(db_) : "нет памяти";
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError("база данных " + path + ": " + message);
  }
  try {
    sqlite3_busy_timeout(db_, kBusyWaitMilliseconds);
    sqlite3_extended_result_codes(db_, 1);
    useWriteAheadLog(path);
    execute("PRAGMA synchronous = FULL");
    execute("PRAGMA foreign_keys = ON");
    migrate(upToVersion);
  } catch (...) {
    close();
    throw;
  }
}

SqliteStore::~SqliteStore() { close(); }

// Switching a new file to the write-ahead log takes it whole for a moment, and SQLite
// answers "busy" at once then rather than waiting as it does for a writer: a store
// opened beside another (servers started together, add-teacher beside serve) asks
// again for as long as a writer would wait.
void SqliteStore::useWriteAheadLog(const std::string& path) {
  const int64_t deadline = steadyMilliseconds() + kBusyWaitMilliseconds;
  for (;;) {
    try {
      Statement journal(db_, "PRAGMA journal_mode = WAL");
      if (journal.step() && journal.text(0) == "wal") return;
    } catch (const StoreError&) {
      // The low byte covers the extended forms as well: SQLITE_BUSY_RECOVERY is 261, and 261 &
      // 0xff is 5, SQLITE_BUSY. Other failures will not pass by waiting and go straight to the
      // caller.
      if ((sqlite3_errcode(db_) & 0xff) != SQLITE_BUSY) throw;
    }
    if (steadyMilliseconds() >= deadline)
      throw StoreError("база данных " + path + ": журнал WAL недоступен");
    sqlite3_sleep(5);
  }
}

// The kept statements go first, since sqlite3_close refuses a connection that still has
// statements. Clearing kept_ and db_ makes a second call harmless.
void SqliteStore::close() {
  for (auto& [sql, kept] : kept_) sqlite3_finalize(kept.statement);
  kept_.clear();
  sqlite3_close(db_);
  db_ = nullptr;
}

SqliteStore::Statement SqliteStore::prepare(const char* sql) {
  // An entry is made before its statement is compiled, so a failed compile must erase it again;
  // otherwise the next call with this text would find the entry and borrow a null statement.
  auto [found, fresh] = kept_.try_emplace(sql);
  KeptStatement& kept = found->second;
  if (fresh && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &kept.statement, nullptr) !=
                   SQLITE_OK) {
    kept_.erase(found);
    return Statement(db_, sql);  // throws with the database's message
  }
  // Sharing the kept statement would rebind and rewind it under a holder that is still reading its
  // rows. The separate one is finalized by its own destructor and does not enter the cache.
  if (kept.inUse) return Statement(db_, sql);
  return Statement(db_, kept);
}

void SqliteStore::execute(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    // SQLite allocated the error text, so it is copied before sqlite3_free; when there is none,
    // the connection's message stands in and freeing null does nothing.
    std::string message = error ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw failureOf(db_, message);
  }
}

int SqliteStore::schemaVersion() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(prepare(schemaVersionQuery(SqlDialect::sqlite)).single());
}

// Takes no lock, as it runs from the constructor, before another thread can have the store. The
// version is read inside the same transaction as the steps, and a step that throws rolls all of
// them back. The steps go through execute because sqlite3_exec runs every statement in a text,
// while prepare would compile just the first.
void SqliteStore::migrate(int upToVersion) {
  constexpr SqlDialect kDialect = SqlDialect::sqlite;
  WriteTransaction transaction(db_, migrationBegin(kDialect));
  int version = static_cast<int>(prepare(schemaVersionQuery(kDialect)).single());
  applyMigrations(kDialect, version, upToVersion, [&](const std::string& sql) { execute(sql.c_str()); });
  transaction.commit();
}

// Returns an empty string on success and SQLite's message otherwise; nothing is thrown for a
// failed copy. The contents of an existing target are replaced.
std::string SqliteStore::backupTo(const std::string& target) {
  sqlite3* copy = nullptr;
  if (sqlite3_open_v2(target.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    std::string message = copy ? sqlite3_errmsg(copy) : "нет памяти";
    sqlite3_close(copy);
    return message;
  }
  std::string error;
  {
    std::lock_guard lock(mutex_);
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db_, "main");
    if (!backup) {
      error = sqlite3_errmsg(copy);
    } else {
      int status = sqlite3_backup_step(backup, -1);
      if (status != SQLITE_DONE) error = sqlite3_errstr(status);
      sqlite3_backup_finish(backup);
    }
  }
  // The copy is a database of its own: its journal goes back to the ordinary one, so
  // that the one file is all there is to keep.
  if (error.empty() && sqlite3_exec(copy, "PRAGMA journal_mode = DELETE", nullptr, nullptr,
                                    nullptr) != SQLITE_OK)
    error = sqlite3_errmsg(copy);
  sqlite3_close(copy);
  return error;
}

std::string SqliteStore::integrityCheck() {
  std::lock_guard lock(mutex_);
  // Just the first row is returned: SQLite answers "ok" for a sound database, and otherwise the
  // first of the problems it found.
  Statement check = prepare("PRAGMA integrity_check");
  return check.step() ? check.text(0) : "";
}

std::optional<RowId> SqliteStore::addTeacher(const std::string& name,
                                             const std::string& passwordHash, int64_t now) {
  std::lock_guard lock(mutex_);
  Statement insert = prepare(kTeacherAdded);
  bool taken = false;
  insert.bind(name).bind(passwordHash).bind(now).step(&taken);
  // A broken constraint comes back as an empty result, while other failures have thrown by now.
  // The row id belongs to the connection, not to the statement, so mutex_ must be held from the
  // insert until it is read, or another thread's insert could replace it.
  if (taken) return std::nullopt;
  return sqlite3_last_insert_rowid(db_);
}

std::optional<TeacherRecord> SqliteStore::teacherByName(const std::string& name) {
  std::lock_guard lock(mutex_);
  Statement select = prepare(kTeacherByName);
  select.bind(name);
  if (!select.step()) return std::nullopt;
  return teacherFrom(select);
}

std::optional<TeacherRecord> SqliteStore::teacher(RowId id) {
  std::lock_guard lock(mutex_);
  Statement select = prepare(kTeacherById);
  select.bind(id);
  if (!select.step()) return std::nullopt;
  return teacherFrom(select);
}

void SqliteStore::setTeacherPassword(RowId id, const std::string& passwordHash) {
  std::lock_guard lock(mutex_);
  // Both statements take effect together or not at all, so a failure in the second also undoes the
  // new password hash. Each Statement is a temporary that ends with its line, so it is back in the
  // cache before the commit.
  WriteTransaction transaction(db_);
  prepare(kTeacherPasswordSet).bind(passwordHash).bind(id).run();
  prepare(kTeacherSessionsRemoved).bind(id).run();
  transaction.commit();
}

std::optional<RowId> SqliteStore::addClass(RowId teacherId, const std::string& name,
                                           const std::string& code, const std::string& codeSalt,
                                           int64_t now) {
  std::lock_guard lock(mutex_);
  Statement insert = prepare(
      kClassAdded);
  bool taken = false;
  insert.bind(teacherId).bind(name).bind(code).bindBlob(codeSalt).bind(now).step(&taken);
  if (taken) return std::nullopt;
  return sqlite3_last_insert_rowid(db_);
}

std::vector<ClassRecord> SqliteStore::classesOf(RowId teacherId) {
  std::lock_guard lock(mutex_);
  Statement select = prepare(kClassesOfTeacher);
  select.bind(teacherId);
  std::vector<ClassRecord> classes;
  while (select.step()) classes.push_back(classFrom(select));
  return classes;
}

std::optional<ClassRecord> SqliteStore::classById(RowId id) {
  std::lock_guard lock(mutex_);
  Statement select = prepare(kClassById);
  select.bind(id);
  if (!select.step()) return std::nullopt;
  return classFrom(select);
}

std::optional<ClassRecord> SqliteStore::classByCode(const std::string& code) {
  std::lock_guard lock(mutex_);
  Statement select = prepare(kClassByCode);
  select.bind(code);
  if (!select.step()) return std::nullopt;
  return classFrom(select);
}

std::optional<std::vector<RowId>> SqliteStore::addPupils(RowId classId,
                                                         const std::vector<PupilDraft>& pupils) {
  std::lock_guard lock(mutex_);
  WriteTransaction transaction(db_);
  // Numbers go on from the last one: if that is 7, three drafts get 8, 9 and 10. The write
  // transaction is already open, so another process cannot hand out the same numbers in between.
  int64_t number =
      prepare(kLastPupilNumber).bind(classId).single();
  std::vector<RowId> ids;
  for (const PupilDraft& draft : pupils) {
    Statement insert =
        prepare(kPupilAdded);
    bool taken = false;
    insert.bind(classId).bind(++number).bind(draft.name).bindBlob(draft.codeHash).step(&taken);
    if (taken) return std::nullopt;  // rolled back whole
    ids.push_back(sqlite3_last_insert_rowid(db_));
  }
  transaction.commit();
  return ids;
}

std::vector<PupilRecord> SqliteStore::pupilsOf(RowId classId) {
  std::lock_guard lock(mutex_);
  Statement select = prepare(kPupilsOfClass);
  select.bind(classId);
  std::vector<PupilRecord> pupils;
  while (select.step()) pupils.push_back(pupilFrom(select));
  return pupils;
}

std::optional<PupilRecord> SqliteStore::pupil(RowId id) {
  std::lock_guard lock(mutex_);
  Statement select = prepare(kPupilById);
  select.bind(id);
  if (!select.step()) return std::nullopt;
  return pupilFrom(select);
}

std::optional<PupilRecord> SqliteStore::pupilByCode(RowId classId, const std::string& codeHash) {
  std::lock_guard lock(mutex_);
  Statement select = prepare(kPupilByCode);
  select.bind(classId).bindBlob(codeHash);
  if (!select.step()) return std::nullopt;
  return pupilFrom(select);
}

bool SqliteStore::replacePupilCode(RowId pupilId, const std::string& codeHash) {
  std::lock_guard lock(mutex_);
  WriteTransaction transaction(db_);
  bool taken = false;
  prepare(kPupilCodeReplaced).bindBlob(codeHash).bind(pupilId).step(&taken);
  // Leaving without commit lets the transaction roll back, so the pupil keeps the old code and the
  // sessions are not touched.
  if (taken) return false;
  prepare(kPupilSessionsRemoved).bind(pupilId).run();
  transaction.commit();
  return true;
}

std::size_t SqliteStore::pupilCount(RowId classId) {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      prepare(kPupilCountOf).bind(classId).single());
}

RowId SqliteStore::addTask(RowId classId, const std::string& title, Scoring scoring,
                           const std::string& file, int64_t now) {
  std::lock_guard lock(mutex_);
  WriteTransaction transaction(db_);
  prepare(kTaskAdded)
      .bind(classId)
      .bind(title)
      .bind(scoringWord(scoring))
      .bind(now)
      .run();
  // Has to be read before the first version is inserted, because that insert changes the
  // connection's last row id.
  RowId task = sqlite3_last_insert_rowid(db_);
  prepare(kFirstVersionAdded)
      .bind(task)
      .bindBlob(file)
      .bind(now)
      .run();
  transaction.commit();
  return task;
}

int SqliteStore::addTaskVersion(RowId taskId, const std::string& title, const std::string& file,
                                int64_t now) {
  std::lock_guard lock(mutex_);
  WriteTransaction transaction(db_);
  // One more than the last number, or 1 when there is none; the open write transaction keeps two
  // writers from both taking, say, 4 after 3. This number is what the caller gets back, not the
  // version's row id.
  int number = static_cast<int>(
      prepare(kLastVersionNumber).bind(taskId).single() + 1);
  prepare(kVersionAdded)
      .bind(taskId)
      .bind(int64_t{number})
      .bindBlob(file)
      .bind(now)
      .run();
  prepare(kTaskTitleSet).bind(title).bind(taskId).run();
  transaction.commit();
  return number;
}

std::vector<TaskRecord> SqliteStore::tasksOf(RowId classId) {
  std::lock_guard lock(mutex_);
  // The text is put together on each call but comes out the same, so prepare still finds its kept
  // statement. The temporary string lives until the end of this line, long enough for prepare to
  // use it.
  Statement select = prepare((std::string(kTaskColumns) + "WHERE t.class_id = ? ORDER BY t.id").c_str());
  select.bind(classId);
  std::vector<TaskRecord> tasks;
  while (select.step()) tasks.push_back(taskFrom(select));
  return tasks;
}

std::optional<TaskRecord> SqliteStore::task(RowId id) {
  std::lock_guard lock(mutex_);
  Statement select = prepare((std::string(kTaskColumns) + "WHERE t.id = ?").c_str());
  select.bind(id);
  if (!select.step()) return std::nullopt;
  return taskFrom(select);
}

std::optional<TaskVersionRecord> SqliteStore::taskVersion(RowId versionId) {
  std::lock_guard lock(mutex_);
  Statement select = prepare(kVersionById);
  select.bind(versionId);
  // Unlike the other lookups there is no step here: versionFrom is given the statement bound but
  // not yet stepped, and its optional is returned as it is.
  return versionFrom(select);
}

std::optional<TaskVersionRecord> SqliteStore::taskVersionNumbered(RowId taskId, int number) {
  std::lock_guard lock(mutex_);
  Statement select = prepare(kVersionNumbered);
  select.bind(taskId).bind(int64_t{number});
  return versionFrom(select);
}

void SqliteStore::setTaskTimes(RowId taskId, std::optional<int64_t> opensAt,
                               std::optional<int64_t> closesAt) {
  std::lock_guard lock(mutex_);
  // An empty optional is bound as NULL, which clears that time instead of leaving the old one. A
  // single statement is a transaction of its own in SQLite, so none is opened here.
  prepare(kTaskTimesSet)
      .bind(opensAt)
      .bind(closesAt)
      .bind(taskId)
      .run();
}

void SqliteStore::setTaskScoring(RowId taskId, Scoring scoring) {
  std::lock_guard lock(mutex_);
  prepare(kTaskScoringSet).bind(scoringWord(scoring)).bind(taskId).run();
}

// Call it inside an open WriteTransaction, as recordHandIn, addGrading and addClassCopy do. The
// removal is bound to this hand-in and version, and the grading and its verdicts are several
// inserts; a failure between them would otherwise leave a grading without some of its cases.
void SqliteStore::writeGrading(RowId handInId, const GradingRecord& grading) {
  prepare(kGradingOfVersionRemoved)
      .bind(handInId)
      .bind(grading.versionId)
      .run();
  prepare(kGradingAdded)
      .bind(handInId)
      .bind(grading.versionId)
      .bind(static_cast<int64_t>(grading.points))
      .bind(static_cast<int64_t>(grading.total))
      .bind(grading.mark)
      .bind(grading.unusable)
      .bind(grading.graded)
      .run();
  // Kept before the loop, since each verdict inserted below moves the last row id on.
  RowId gradingId = sqlite3_last_insert_rowid(db_);
  for (std::size_t i = 0; i < grading.cases.size(); ++i) {
    const CaseResult& result = grading.cases[i];
    // The Statement ends with each pass, so the next pass borrows the same kept one with its
    // bindings cleared. The index i, counted from 0, records the order of the cases.
    prepare(
        "INSERT INTO verdicts (grading_id, case_index, passed, reason, steps) VALUES (?, ?, ?, ?, ?)")
        .bind(gradingId)
        .bind(static_cast<int64_t>(i))
        .bind(int64_t{result.passed ? 1 : 0})
        .bind(result.reason)
        .bind(static_cast<int64_t>(result.steps))
        .run();
  }
}

RowId SqliteStore::recordHandIn(RowId pupilId, RowId taskId, ProgramKind kind,
                                const std::string& program, int64_t submitted,
                                const GradingRecord& grading) {
  std::lock_guard lock(mutex_);
  WriteTransaction transaction(db_);
  prepare(kHandInAdded)
      .bind(pupilId)
      .bind(taskId)
      .bind(kindWord(kind))
      .bindBlob(program)
      .bind(submitted)
      .run();
  // Read before writeGrading, whose own inserts would replace it. The hand-in and its grading
  // share one commit, so neither is ever stored without the other.
  RowId handInId = sqlite3_last_insert_rowid(db_);
  writeGrading(handInId, grading);
  transaction.commit();  // with synchronous = FULL, on disk once this returns
  return handInId;
}

void SqliteStore::addGrading(RowId handInId, const GradingRecord& grading) {
  std::lock_guard lock(mutex_);
  WriteTransaction transaction(db_);
  writeGrading(handInId, grading);
  transaction.commit();
}

void SqliteStore::fillGrading(HandInRecord& handIn) {
  Statement select = prepare(kLatestGradingOf);
  select.bind(handIn.id);
  // Without a grading row the record keeps the default grading it came with. The column numbers
  // below follow the order of kLatestGradingOf's columns, so the two must change together.
  if (!select.step()) return;
  GradingRecord& grading = handIn.grading;
  RowId gradingId = select.integer(0);
  grading.versionId = select.integer(1);
  grading.versionNumber = static_cast<int>(select.integer(2));
  // writeGrading cast the unsigned count to int64_t for SQLite; casting back restores the same
  // value.
  grading.points = static_cast<uint64_t>(select.integer(3));
  grading.total = static_cast<uint64_t>(select.integer(4));
  grading.mark = select.text(5);
  grading.unusable = select.text(6);
  grading.graded = select.integer(7);
  Statement cases = prepare(kVerdictsOf);
  cases.bind(gradingId);
  while (cases.step())
    grading.cases.push_back(
        {cases.integer(0) != 0, cases.text(1), static_cast<uint64_t>(cases.integer(2))});
}

std::vector<HandInRecord> SqliteStore::handInsWhere(const char* sql, RowId first,
                                                    std::optional<RowId> second) {
  Statement select = prepare((std::string(kHandInColumns) + sql).c_str());
  select.bind(first);
  // The condition in sql must have exactly as many placeholders as values given: a missing value
  // would be read as NULL, and an extra one throws.
  if (second) select.bind(*second);
  std::vector<HandInRecord> handIns;
  while (select.step()) handIns.push_back(handInFrom(select));
  // Gradings are filled in after the hand-in rows have been read to the end. Each graded hand-in
  // costs two more queries, so 30 of them take 1 + 2 * 30 = 61.
  for (HandInRecord& handIn : handIns) fillGrading(handIn);
  return handIns;
}

std::optional<HandInRecord> SqliteStore::handIn(RowId id) {
  std::lock_guard lock(mutex_);
  std::vector<HandInRecord> found = handInsWhere("WHERE h.id = ?", id, std::nullopt);
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

std::vector<HandInRecord> SqliteStore::handInsOf(RowId pupilId, std::optional<RowId> taskId) {
  std::lock_guard lock(mutex_);
  if (taskId)
    return handInsWhere(kHandInsOfPupilTask, pupilId, taskId);
  return handInsWhere(kHandInsOfPupil, pupilId, std::nullopt);
}

std::size_t SqliteStore::handInCount(RowId pupilId, RowId taskId) {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(prepare(kHandInCountOf).bind(pupilId).bind(taskId).single());
}

std::vector<HandInSummary> SqliteStore::handInSummaries(RowId classId) {
  std::lock_guard lock(mutex_);
  Statement select = prepare(kHandInSummariesOfClass);
  select.bind(classId);
  std::vector<HandInSummary> summaries;
  while (select.step()) summaries.push_back(summaryFrom(select));
  return summaries;
}

std::vector<HandInRecord> SqliteStore::latestHandIns(RowId classId) {
  std::lock_guard lock(mutex_);
  return handInsWhere(kLatestHandInsOfClass, classId, std::nullopt);
}

std::vector<HandInRecord> SqliteStore::handInsNotGradedOn(RowId taskId, RowId versionId) {
  std::lock_guard lock(mutex_);
  return handInsWhere(kHandInsNotGradedOn, taskId, versionId);
}

void SqliteStore::addSession(const std::string& tokenHash, const SessionRecord& session) {
  std::lock_guard lock(mutex_);
  prepare(kSessionAdded)
      .bindBlob(tokenHash)
      .bind(sessionWord(session.kind))
      .bind(session.subjectId)
      .bind(session.expires)
      .run();
}

std::optional<SessionRecord> SqliteStore::session(const std::string& tokenHash, int64_t now) {
  std::lock_guard lock(mutex_);
  Statement select = prepare(kSessionOf);
  select.bindBlob(tokenHash).bind(now);
  if (!select.step()) return std::nullopt;
  return sessionFrom(select);
}

void SqliteStore::removeSession(const std::string& tokenHash) {
  std::lock_guard lock(mutex_);
  prepare(kSessionRemoved).bindBlob(tokenHash).run();
}

void SqliteStore::removeExpiredSessions(int64_t now) {
  std::lock_guard lock(mutex_);
  prepare(kExpiredSessionsRemoved).bind(now).run();
}

// The write lock is held from before the read until the commit, so attempts on one key are judged
// one after another, across processes too. Under a limit of 20, two attempts arriving at a count
// of 19 cannot both pass: the first writes 20 and the second reads 20. The change runs once with
// mutex_ held, so it should be short and must not call back into the store.
void SqliteStore::changeSignInCount(SignInScope scope, RowId key, const SignInChange& change) {
  std::lock_guard lock(mutex_);
  WriteTransaction transaction(db_);
  prepare(kSignInCountMade).bind(signInWord(scope)).bind(key).run();
  Statement read = prepare(kSignInCountRead);
  read.bind(signInWord(scope)).bind(key);
  std::optional<SignInCount> changed = change(read.step() ? signInCountFrom(read) : SignInCount{});
  // An empty result means the count stays as it was; the commit below still ends the transaction
  // normally. If change throws, everything is rolled back.
  if (changed)
    prepare(kSignInCountWritten)
        .bind(changed->windowStart)
        .bind(changed->lastAttempt)
        .bind(int64_t{changed->attempts})
        .bind(signInWord(scope))
        .bind(key)
        .run();
  transaction.commit();
}

std::optional<ClassCopy> SqliteStore::classCopy(RowId classId) {
  std::lock_guard lock(mutex_);
  // A plain BEGIN takes no write lock, and the view is fixed by the first read, the class row
  // below. Without it another process's write could fall between two queries, giving, for example,
  // hand-ins of a pupil who is not in the copy.
  WriteTransaction transaction(db_, "BEGIN");  // reads only: one moment's rows
  Statement select = prepare(kClassById);
  select.bind(classId);
  if (!select.step()) return std::nullopt;
  ClassRecord record = classFrom(select);
  // readClassCopy chooses the queries and this function runs them: each gets the class id as its
  // one bound value, and onRow sees the statement at each row in turn, valid for that call alone.
  ClassCopy copy = readClassCopy(record, [&](const char* sql, const auto& onRow) {
    Statement rows = prepare(sql);
    rows.bind(classId);
    while (rows.step()) onRow(rows);
  });
  transaction.commit();
  return copy;
}

// The values of a statement in order, bytes as bytes.
template <class Value>
void SqliteStore::bindValue(Statement& statement, const Value& value) {
  // Decided at compile time from the type: both are held as strings of bytes, and bound as text a
  // CopyBytes value would no longer match the BLOBs written elsewhere.
  if constexpr (std::is_same_v<Value, CopyBytes>)
    statement.bindBlob(value.bytes);
  else
    statement.bind(value);
}

ClassCopyAdded SqliteStore::addClassCopy(RowId teacherId, const ClassCopy& copy) {
  std::lock_guard lock(mutex_);
  WriteTransaction transaction(db_);
  // These three functions are how writeClassCopy reaches the database, all inside the transaction
  // above. The values are bound from left to right, so their order must be that of the
  // placeholders; find gives the first column of the first row, insert the new row's id.
  auto find = [&](const char* sql, const auto&... values) -> std::optional<RowId> {
    Statement statement = prepare(sql);
    (bindValue(statement, values), ...);
    if (!statement.step()) return std::nullopt;
    return statement.integer(0);
  };
  auto insert = [&](const char* sql, const auto&... values) -> RowId {
    Statement statement = prepare(sql);
    (bindValue(statement, values), ...);
    statement.run();
    return sqlite3_last_insert_rowid(db_);
  };
  auto grade = [&](RowId handInId, const GradingRecord& grading) { writeGrading(handInId, grading); };
  ClassCopyAdded added = writeClassCopy(teacherId, copy, find, insert, grade);
  // Any other outcome leaves without a commit, so rows inserted before the copy was turned down
  // are rolled back.
  if (added.outcome == ClassCopyAdded::Outcome::added) transaction.commit();
  return added;
}

}  // namespace tivelka

/*
 * Keeps the class server's records in PostgreSQL, running SQL texts written for two dialects over
 * connections lent by a PostgresPool. A method takes a lease, builds a Statement on its
 * connection, binds the values in the order of the question marks and steps through the rows;
 * reader functions turn a row into a record. Writes that must stand or fall together share a
 * Transaction, declared after the lease so that it ends before the connection goes back. Failures
 * leave as StoreError through `fail`, except a broken constraint that the caller asked to be told
 * of. The constructor migrates the schema before other calls can be made.
 */
#include "class/postgres_store.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <type_traits>
#include <utility>

#include "class/store_copy_rows.h"
#include "class/store_rows.h"

namespace tivelka {
namespace {

// Passed to the shared schema helpers, so that the migrations and the version query come out in
// PostgreSQL's form.
constexpr SqlDialect kDialect = SqlDialect::postgresql;
// Statement::text compares a column's type with it to tell bytes, which arrive escaped, from plain
// text.
constexpr Oid kByteaType = 17;  // pg_type's number of bytea, fixed in every release

// The store's statements are written with "?" for their values, as SQLite takes
// them; PostgreSQL numbers its own ($1, $2, ...). No statement holds a "?" in a
// quoted text.
std::string numbered(std::string_view sql) {
  // For example, "class_id = ? AND name = ?" becomes "class_id = $1 AND name = $2". Numbers follow
  // the order of the question marks, which is why values must be bound in that order.
  std::string out;
  // Room for some added digits; a statement with more placeholders merely makes the string grow.
  out.reserve(sql.size() + 16);
  int next = 0;
  for (char c : sql) {
    if (c == '?')
      out += '$' + std::to_string(++next);
    else
      out += c;
  }
  return out;
}

// A failure with its SQLSTATE (empty where there is none): a connection that broke,
// or one the database ends (shutting down, restarting: class 08 and 57P0x), is the
// database out of reach; a full disk (53100) the database that cannot be written.
[[noreturn]] void fail(PGconn* connection, const char* message, std::string_view state = {}) {
  // The connection's own status is asked first, because a link that broke may leave no SQLSTATE at
  // all. The prefix 57P0 covers codes such as 57P01; an empty state matches neither prefix.
  if (PQstatus(connection) != CONNECTION_OK || state.substr(0, 2) == "08" || state.substr(0, 4) == "57P0")
    throw StoreError("связь с базой PostgreSQL прервалась: " + postgresMessage(message),
                     StoreFault::unreachable);
  // The fault kind lets a caller tell a full disk from other errors without reading the message.
  throw StoreError("база данных PostgreSQL: " + postgresMessage(message),
                   state == "53100" ? StoreFault::unwritable : StoreFault::other);
}

// The view points into the result's memory, so it must be used or copied before PQclear. A null
// result, which libpq returns when it could not make one, gives an empty state.
std::string_view stateOf(const PGresult* result) {
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  return state ? state : "";
}

// Statements without values (BEGIN, COMMIT, a migration), one or more.
void execute(PGconn* connection, const std::string& sql) {
  // PQexec accepts several statements separated by semicolons and returns the result of the last
  // one run; it stops at the first that fails, so one status check covers them all.
  PGresult* result = PQexec(connection, sql.c_str());
  ExecStatusType status = PQresultStatus(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    // Both message and state are copied here, since `fail` does not return and the result has to
    // be cleared before it throws.
    std::string message = result ? PQresultErrorMessage(result) : PQerrorMessage(connection);
    std::string state(stateOf(result));
    PQclear(result);
    fail(connection, message.c_str(), state);
  }
  PQclear(result);
}

}  // namespace

// Looks only at the scheme at the very start; libpq's key=value form is not recognised by this
// test.
bool namesPostgres(const std::string& database) {
  return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

// Makes the address fit to be shown, dropping the password in the user part and the one among the
// query parameters. After the scheme, u:pw@db/x?password=pw&sslmode=require comes out as
// u@db/x?sslmode=require.
std::string withoutPassword(const std::string& address) {
  std::size_t start = address.find("://");
  if (start == std::string::npos) return address;
  start += 3;
  // The user, host and port end at the first slash or question mark; without either, min turns
  // npos into the length of the address.
  std::size_t authorityEnd = std::min(address.find_first_of("/?", start), address.size());
  // Searching backwards from the end of that part finds its last @ and ignores any in the path or
  // the query.
  std::size_t at = address.rfind('@', authorityEnd);
  std::string shown = address;
  if (at != std::string::npos && at >= start) {
    std::size_t colon = address.find(':', start);
    // Only a colon before the @ starts a password. In u@db:5432 the colon belongs to the port and
    // stays; a missing colon is npos, which is never below `at`.
    if (colon < at) shown = address.substr(0, colon) + address.substr(at);
  }
  std::size_t query = shown.find('?');
  if (query == std::string::npos) return shown;
  std::string kept;
  // When no & is left, `end` is the length and `from` becomes one more, which ends the loop. An
  // empty query still takes one turn, with an empty parameter that is skipped.
  for (std::size_t from = query + 1; from <= shown.size();) {
    std::size_t end = std::min(shown.find('&', from), shown.size());
    std::string parameter = shown.substr(from, end - from);
    if (parameter.rfind("password=", 0) != 0 && !parameter.empty())
      kept += (kept.empty() ? "" : "&") + parameter;
    from = end + 1;
  }
  // The question mark is put back only when some parameter was kept.
  return shown.substr(0, query) + (kept.empty() ? "" : "?" + kept);
}

namespace {

// Bytes to bind as bytes (a salt, a hash, a program), not as a text.
struct Bytes {
  // A reference, not a copy: the string must outlive the call the wrapper is passed to, as the
  // callers' own parameters do.
  const std::string& bytes;
};

// A statement with its values bound in order (numbers and texts as text, bytes as
// bytes), run at the first step under the name it is prepared by on the connection;
// its rows are then read by index.
class Statement {
 public:
  // Only rewrites the text; nothing reaches the database until the first step, so errors in the
  // SQL appear there.
  Statement(PostgresConnection* connection, std::string_view sql)
      : connection_(connection), sql_(numbered(sql)) {}
  // PQclear accepts null, so a statement that was never stepped may be destroyed too.
  ~Statement() { PQclear(result_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // The second argument of `add` is libpq's format code: 0 for text, 1 for binary. Numbers go as
  // decimal text and the server converts them to the parameter's type.
  Statement& bind(int64_t value) { return add(std::to_string(value), 0); }
  Statement& bind(const std::string& text) { return add(text, 0); }
  Statement& bind(const char* text) { return add(text, 0); }
  // In binary format libpq goes by the length passed with the value, so zero bytes inside a salt
  // or a program are kept.
  Statement& bindBlob(const std::string& bytes) { return add(bytes, 1); }
  Statement& bind(Bytes bytes) { return bindBlob(bytes.bytes); }
  Statement& bind(std::optional<int64_t> value) {
    if (value) return bind(*value);
    // An empty string holds the place of the NULL so that the three vectors stay the same length;
    // `execute` then passes a null pointer for it.
    values_.emplace_back();
    formats_.push_back(0);
    nulls_.push_back(true);
    return *this;
  }

  // True at a row, false when done; a broken constraint is thrown unless `constraint`
  // takes it.
  bool step(bool* constraint = nullptr) {
    // The first call runs the statement and later calls only move on, so all values must be bound
    // before it. `row_` starts at -1 and becomes 0 at the first row. A statement that returns no
    // rows gives false even when it succeeded; a caller that must know about a constraint has to
    // look at the flag.
    if (!result_ && !execute(constraint)) return false;
    return ++row_ < PQntuples(result_);
  }
  // Without a flag to take it, a broken constraint is thrown here like any other failure.
  void run() { step(); }
  // The first column of the one row.
  int64_t single() { return step() ? integer(0) : 0; }

  // Results are requested as text, so the digits are parsed here. A NULL has length 0 and text
  // that does not begin with a number does not parse; both give 0. The statement must stand on a
  // row.
  int64_t integer(int column) const {
    const char* text = PQgetvalue(result_, row_, column);
    int64_t value = 0;
    std::from_chars(text, text + PQgetlength(result_, row_, column), value);
    return value;
  }
  // For columns where NULL and 0 mean different things, which `integer` alone cannot tell apart.
  std::optional<int64_t> optionalInteger(int column) const {
    if (PQgetisnull(result_, row_, column)) return std::nullopt;
    return integer(column);
  }
  std::string text(int column) const {
    const char* value = PQgetvalue(result_, row_, column);
    // The length is used instead of a search for the terminating zero. A NULL column comes out as
    // an empty string.
    if (PQftype(result_, column) != kByteaType)
      return std::string(value, std::size_t(PQgetlength(result_, row_, column)));
    std::size_t size = 0;
    // A bytea in a text result is written in an escaped form; this decodes it into memory that
    // libpq allocates and PQfreemem must release. Null means that the allocation failed.
    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(value), &size);
    if (!bytes) throw StoreError("база данных PostgreSQL: нет памяти");
    // Built with the size, because the decoded bytes may contain zeros.
    std::string out(reinterpret_cast<const char*>(bytes), size);
    PQfreemem(bytes);
    return out;
  }

 private:
  Statement& add(std::string value, int format) {
    values_.push_back(std::move(value));
    formats_.push_back(format);
    nulls_.push_back(false);
    return *this;
  }

  bool execute(bool* constraint) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (std::size_t i = 0; i < values_.size(); ++i) {
      // These pointers refer to the strings in `values_`, which are not touched again before the
      // call below returns. Each string ends with a zero, as libpq requires of values in text
      // format.
      values.push_back(nulls_[i] ? nullptr : values_[i].data());
      lengths.push_back(static_cast<int>(values_[i].size()));
    }
    std::string error;
    // The connection keeps the name for this exact SQL text, so a later statement with the same
    // text skips the parsing.
    const char* name = connection_->prepared(sql_, error);
    if (!name) fail(connection_->get(), error.c_str());
    // The final 0 asks for every result column as text, the form that `integer` and `text` expect.
    result_ = PQexecPrepared(connection_->get(), name, static_cast<int>(values.size()), values.data(),
                             lengths.data(), formats_.data(), 0);
    ExecStatusType status = PQresultStatus(result_);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return true;
    // Still valid when passed on below: the result belongs to this object and is cleared only in
    // the destructor.
    std::string_view state = stateOf(result_);
    // Class 23: integrity constraint violation.
    if (constraint && state.substr(0, 2) == "23") {
      *constraint = true;
      // Inside a transaction PostgreSQL refuses further statements after this error, so the caller
      // must leave and let the transaction roll back.
      return false;
    }
    // With no result object to ask, the message is taken from the connection.
    fail(connection_->get(), result_ ? PQresultErrorMessage(result_) : PQerrorMessage(connection_->get()),
         state);
  }

  // Not owned: the lease it came from must outlive the statement.
  PostgresConnection* connection_;
  std::string sql_;
  std::vector<std::string> values_;
  std::vector<int> formats_;
  std::vector<bool> nulls_;
  PGresult* result_ = nullptr;
  int row_ = -1;
};

// A transaction on one connection that is rolled back unless committed.
class Transaction {
 public:
  // `begin` may be any statement that opens a transaction, which lets a caller choose the
  // isolation level. If it fails, the constructor throws and no rollback is sent, as the
  // destructor does not run.
  explicit Transaction(PostgresConnection* connection, const char* begin = "BEGIN")
      : connection_(connection->get()) {
    tivelka::execute(connection_, begin);
  }
  ~Transaction() {
    // Runs on early returns and on exceptions alike, and ignores the outcome so that nothing is
    // thrown from a destructor. It also leaves the connection idle, without which the pool would
    // close it on return. On a broken connection the server drops the transaction itself.
    if (!committed_ && PQstatus(connection_) == CONNECTION_OK) PQclear(PQexec(connection_, "ROLLBACK"));
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit() {
    // PostgreSQL answers the COMMIT of an aborted transaction by rolling back without an error, so
    // after a reported constraint callers must return before coming here.
    tivelka::execute(connection_, "COMMIT");
    committed_ = true;
  }

 private:
  PGconn* connection_;
  bool committed_ = false;
};

// The record that `read` makes of the statement's first row, or nothing without one.
template <class Read, class... Values>
auto firstRow(PostgresConnection* c, std::string_view sql, Read read, const Values&... values) {
  // The lines below bind the values in argument order; decltype only works out the type of the
  // record and does not call `read`.
  Statement select(c, sql);
  (select.bind(values), ...);
  using Record = decltype(read(select));
  // Rows after the first are ignored.
  return select.step() ? std::optional<Record>(read(select)) : std::nullopt;
}

// The records that `read` makes of every row of the statement.
template <class Read, class... Values>
auto everyRow(PostgresConnection* c, std::string_view sql, Read read, const Values&... values) {
  Statement select(c, sql);
  (select.bind(values), ...);
  // The records keep the order in which the SQL returns the rows; no rows give an empty vector.
  std::vector<decltype(read(select))> records;
  while (select.step()) records.push_back(read(select));
  return records;
}

// The values of a statement in order, bytes as bytes.
template <class... Values>
Statement& bindAll(Statement& statement, const Values&... values) {
  // Chooses the binding at compile time for each value, since the shared class-copy code marks its
  // bytes with its own type rather than with `Bytes`.
  auto one = [&](const auto& value) {
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, CopyBytes>)
      statement.bindBlob(value.bytes);
    else
      statement.bind(value);
  };
  (one(values), ...);
  // Returns the statement it was given, so that a caller can chain `step` or `single`.
  return statement;
}

}  // namespace

// The pool opens its first connection while being built, so an unreachable database throws before
// any migration is tried.
PostgresStore::PostgresStore(const std::string& connection, int upToVersion, std::size_t connections)
    : pool_(connection, connections) {
  migrate(upToVersion);
}

void PostgresStore::migrate(int upToVersion) {
  PostgresPool::Lease lease = pool_.lease();
  PostgresConnection* c = lease.get();
  // The version is read and the migrations are run inside one transaction: if one fails, the
  // earlier ones of this run are undone with it, as PostgreSQL rolls back schema changes too.
  Transaction transaction(c, migrationBegin(kDialect));
  int version = static_cast<int>(Statement(c, schemaVersionQuery(kDialect)).single());
  applyMigrations(kDialect, version, upToVersion, [&](const std::string& sql) { execute(c->get(), sql); });
  transaction.commit();
}

int PostgresStore::schemaVersion() {
  PostgresPool::Lease lease = pool_.lease();
  return static_cast<int>(Statement(lease.get(), schemaVersionQuery(kDialect)).single());
}

std::optional<RowId> PostgresStore::addTeacher(const std::string& name,
                                               const std::string& passwordHash, int64_t now) {
  PostgresPool::Lease lease = pool_.lease();
  Statement insert(lease.get(),
                   std::string(kTeacherAdded) + " RETURNING id");
  bool taken = false;
  // RETURNING gives one row on success, so false means that a constraint was broken; `taken` is
  // passed only to have that reported and not thrown. With no explicit transaction, the insert
  // commits by itself.
  if (!insert.bind(name).bind(passwordHash).bind(now).step(&taken)) return std::nullopt;
  return insert.integer(0);
}

std::optional<TeacherRecord> PostgresStore::teacherByName(const std::string& name) {
  // The temporary lease lives until the end of the whole return expression, so the connection
  // stays lent while the row is read. The other one-line readers rely on the same.
  return firstRow(pool_.lease().get(), kTeacherByName, teacherFrom<Statement>, name);
}

std::optional<TeacherRecord> PostgresStore::teacher(RowId id) {
  return firstRow(pool_.lease().get(), kTeacherById, teacherFrom<Statement>, id);
}

void PostgresStore::setTeacherPassword(RowId id, const std::string& passwordHash) {
  PostgresPool::Lease lease = pool_.lease();
  PostgresConnection* c = lease.get();
  // The new password and the removal of the teacher's sessions take effect together; neither can
  // remain without the other.
  Transaction transaction(c);
  Statement(c, kTeacherPasswordSet).bind(passwordHash).bind(id).run();
  Statement(c, kTeacherSessionsRemoved).bind(id).run();
  transaction.commit();
}

std::optional<RowId> PostgresStore::addClass(RowId teacherId, const std::string& name,
                                             const std::string& code, const std::string& codeSalt,
                                             int64_t now) {
  PostgresPool::Lease lease = pool_.lease();
  Statement insert(lease.get(),
                   std::string(kClassAdded) + " RETURNING id");
  bool taken = false;
  // Bound in the order of the insert's columns, with the salt as bytes. Any violated integrity
  // constraint comes back as nothing.
  if (!insert.bind(teacherId).bind(name).bind(code).bindBlob(codeSalt).bind(now).step(&taken))
    return std::nullopt;
  return insert.integer(0);
}

std::vector<ClassRecord> PostgresStore::classesOf(RowId teacherId) {
  return everyRow(pool_.lease().get(), kClassesOfTeacher, classFrom<Statement>, teacherId);
}

std::optional<ClassRecord> PostgresStore::classById(RowId id) {
  return firstRow(pool_.lease().get(), kClassById, classFrom<Statement>, id);
}

std::optional<ClassRecord> PostgresStore::classByCode(const std::string& code) {
  return firstRow(pool_.lease().get(), kClassByCode, classFrom<Statement>, code);
}

std::optional<std::vector<RowId>> PostgresStore::addPupils(RowId classId,
                                                           const std::vector<PupilDraft>& pupils) {
  PostgresPool::Lease lease = pool_.lease();
  PostgresConnection* c = lease.get();
  Transaction transaction(c);
  // Lists added to one class at once from two servers are numbered one after the other.
  Statement(c, "SELECT id FROM classes WHERE id = ? FOR UPDATE").bind(classId).run();
  // Must be read after the lock above, which is held until the transaction ends. If the last
  // number is 24, three drafts get 25, 26 and 27; a result without rows counts as 0.
  int64_t number =
      Statement(c, kLastPupilNumber).bind(classId).single();
  std::vector<RowId> ids;
  for (const PupilDraft& draft : pupils) {
    // The text is the same for every draft, so it is prepared at most once on this connection.
    Statement insert(c, std::string(kPupilAdded) + " RETURNING id");
    bool taken = false;
    if (!insert.bind(classId).bind(++number).bind(draft.name).bindBlob(draft.codeHash).step(&taken))
      return std::nullopt;  // rolled back whole
    // Ids are collected in the order of the drafts, so a caller can match them by position.
    ids.push_back(insert.integer(0));
  }
  transaction.commit();
  return ids;
}

std::vector<PupilRecord> PostgresStore::pupilsOf(RowId classId) {
  return everyRow(pool_.lease().get(), kPupilsOfClass, pupilFrom<Statement>, classId);
}

std::optional<PupilRecord> PostgresStore::pupil(RowId id) {
  return firstRow(pool_.lease().get(), kPupilById, pupilFrom<Statement>, id);
}

std::optional<PupilRecord> PostgresStore::pupilByCode(RowId classId, const std::string& codeHash) {
  // The hash is wrapped so that it is sent as bytes; as a plain string it would be bound as text.
  return firstRow(pool_.lease().get(), kPupilByCode, pupilFrom<Statement>, classId, Bytes{codeHash});
}

bool PostgresStore::replacePupilCode(RowId pupilId, const std::string& codeHash) {
  PostgresPool::Lease lease = pool_.lease();
  PostgresConnection* c = lease.get();
  Transaction transaction(c);
  bool taken = false;
  // The return value of `step` is not used, because it tells of rows and not of success; `taken`
  // alone tells whether the code collided.
  Statement(c, kPupilCodeReplaced).bindBlob(codeHash).bind(pupilId).step(&taken);
  // Leaves without a commit, so the old code and the pupil's sessions stay as they were.
  if (taken) return false;
  Statement(c, kPupilSessionsRemoved).bind(pupilId).run();
  transaction.commit();
  return true;
}

std::size_t PostgresStore::pupilCount(RowId classId) {
  PostgresPool::Lease lease = pool_.lease();
  return static_cast<std::size_t>(
      Statement(lease.get(), kPupilCountOf).bind(classId).single());
}

RowId PostgresStore::addTask(RowId classId, const std::string& title, Scoring scoring,
                             const std::string& file, int64_t now) {
  PostgresPool::Lease lease = pool_.lease();
  PostgresConnection* c = lease.get();
  // The task and its first version are added together, so a failure in the second insert leaves no
  // task without a version.
  Transaction transaction(c);
  RowId task = Statement(c, std::string(kTaskAdded) + " RETURNING id")
                   .bind(classId)
                   .bind(title)
                   .bind(scoringWord(scoring))
                   .bind(now)
                   .single();
  Statement(c, kFirstVersionAdded)
      .bind(task)
      .bindBlob(file)
      .bind(now)
      .run();
  transaction.commit();
  return task;
}

int PostgresStore::addTaskVersion(RowId taskId, const std::string& title, const std::string& file,
                                  int64_t now) {
  PostgresPool::Lease lease = pool_.lease();
  PostgresConnection* c = lease.get();
  Transaction transaction(c);
  // Versions uploaded at once from two servers are numbered one after the other.
  Statement(c, kTaskTitleSet).bind(title).bind(taskId).run();
  // The title update above comes first because its row lock lasts until commit and makes a second
  // upload wait. With a last version of 2, this one becomes 3.
  int number = static_cast<int>(
      Statement(c, kLastVersionNumber)
          .bind(taskId)
          .single() +
      1);
  Statement(c, kVersionAdded)
      .bind(taskId)
      .bind(int64_t{number})
      .bindBlob(file)
      .bind(now)
      .run();
  transaction.commit();
  return number;
}

std::vector<TaskRecord> PostgresStore::tasksOf(RowId classId) {
  return everyRow(pool_.lease().get(), std::string(kTaskColumns) + "WHERE t.class_id = ? ORDER BY t.id",
                  taskFrom<Statement>, classId);
}

std::optional<TaskRecord> PostgresStore::task(RowId id) {
  return firstRow(pool_.lease().get(), std::string(kTaskColumns) + "WHERE t.id = ?", taskFrom<Statement>, id);
}

std::optional<TaskVersionRecord> PostgresStore::taskVersion(RowId versionId) {
  return firstRow(pool_.lease().get(), kVersionById, versionRecordFrom<Statement>, versionId);
}

std::optional<TaskVersionRecord> PostgresStore::taskVersionNumbered(RowId taskId, int number) {
  return firstRow(pool_.lease().get(), kVersionNumbered, versionRecordFrom<Statement>, taskId,
                  int64_t{number});
}

void PostgresStore::setTaskTimes(RowId taskId, std::optional<int64_t> opensAt,
                                 std::optional<int64_t> closesAt) {
  PostgresPool::Lease lease = pool_.lease();
  // An absent time is bound as NULL. The values go in the order opening, closing, task.
  Statement(lease.get(), kTaskTimesSet)
      .bind(opensAt)
      .bind(closesAt)
      .bind(taskId)
      .run();
}

void PostgresStore::setTaskScoring(RowId taskId, Scoring scoring) {
  PostgresPool::Lease lease = pool_.lease();
  Statement(lease.get(), kTaskScoringSet)
      .bind(scoringWord(scoring))
      .bind(taskId)
      .run();
}

void PostgresStore::writeGrading(PostgresConnection* c, RowId handInId, const GradingRecord& grading) {
  // A hand-in graded again on the same version has that grading replaced; gradings on other
  // versions are not named here. The caller must have a transaction open, or a failure further
  // down would leave the old grading gone.
  Statement(c, kGradingOfVersionRemoved)
      .bind(handInId)
      .bind(grading.versionId)
      .run();
  RowId gradingId =
      Statement(c, std::string(kGradingAdded) + " RETURNING id")
          .bind(handInId)
          .bind(grading.versionId)
          .bind(static_cast<int64_t>(grading.points))
          .bind(static_cast<int64_t>(grading.total))
          .bind(grading.mark)
          .bind(grading.unusable)
          .bind(grading.graded)
          .single();
  // Without cases the insert below would end after VALUES, which is not valid SQL.
  if (grading.cases.empty()) return;
  // The verdicts in one statement: a hand-in of many cases costs one round trip.
  std::string insert = "INSERT INTO verdicts (grading_id, case_index, passed, reason, steps) VALUES ";
  // Two cases give two groups of five placeholders, numbered $1 to $10 when the statement is
  // built. Each different number of cases is a separate text and is prepared separately.
  for (std::size_t i = 0; i < grading.cases.size(); ++i)
    insert += i ? ", (?, ?, ?, ?, ?)" : "(?, ?, ?, ?, ?)";
  Statement verdicts(c, insert);
  for (std::size_t i = 0; i < grading.cases.size(); ++i) {
    const CaseResult& result = grading.cases[i];
    // The order must match the column list above: grading, index from 0, passed as 1 or 0, reason,
    // steps.
    verdicts.bind(gradingId)
        .bind(static_cast<int64_t>(i))
        .bind(int64_t{result.passed ? 1 : 0})
        .bind(result.reason)
        .bind(static_cast<int64_t>(result.steps));
  }
  verdicts.run();
}

RowId PostgresStore::recordHandIn(RowId pupilId, RowId taskId, ProgramKind kind,
                                  const std::string& program, int64_t submitted,
                                  const GradingRecord& grading) {
  PostgresPool::Lease lease = pool_.lease();
  PostgresConnection* c = lease.get();
  Transaction transaction(c);
  RowId handInId = Statement(c, std::string(kHandInAdded) + " RETURNING id")
                       .bind(pupilId)
                       .bind(taskId)
                       .bind(kindWord(kind))
                       .bindBlob(program)
                       .bind(submitted)
                       .single();
  // In the same transaction as the insert, so a hand-in is not stored without its grading.
  writeGrading(c, handInId, grading);
  transaction.commit();  // synchronous commit: on the database's disk once this returns
  return handInId;
}

void PostgresStore::addGrading(RowId handInId, const GradingRecord& grading) {
  PostgresPool::Lease lease = pool_.lease();
  PostgresConnection* c = lease.get();
  Transaction transaction(c);
  // Two regrades of one hand-in at once, from two servers, replace one another in turn.
  Statement(c, "SELECT id FROM hand_ins WHERE id = ? FOR UPDATE").bind(handInId).run();
  writeGrading(c, handInId, grading);
  transaction.commit();
}

void PostgresStore::fillGrading(PostgresConnection* c, HandInRecord& handIn) {
  Statement select(c, kLatestGradingOf);
  // A hand-in without a grading keeps the grading it came with.
  if (!select.bind(handIn.id).step()) return;
  GradingRecord& grading = handIn.grading;
  // The column numbers follow the select list of kLatestGradingOf; a change there must be repeated
  // here.
  RowId gradingId = select.integer(0);
  grading.versionId = select.integer(1);
  grading.versionNumber = static_cast<int>(select.integer(2));
  grading.points = static_cast<uint64_t>(select.integer(3));
  grading.total = static_cast<uint64_t>(select.integer(4));
  grading.mark = select.text(5);
  grading.unusable = select.text(6);
  grading.graded = select.integer(7);
  Statement cases(c, kVerdictsOf);
  cases.bind(gradingId);
  while (cases.step())
    grading.cases.push_back({cases.integer(0) != 0, cases.text(1), static_cast<uint64_t>(cases.integer(2))});
}

std::vector<HandInRecord> PostgresStore::handInsWhere(PostgresConnection* c, const char* sql, RowId first,
                                                      std::optional<RowId> second) {
  // `sql` is the tail of the query, from WHERE on. It must hold one placeholder, or two when
  // `second` is given.
  Statement select(c, std::string(kHandInColumns) + sql);
  select.bind(first);
  if (second) select.bind(*second);
  std::vector<HandInRecord> handIns;
  while (select.step()) handIns.push_back(handInFrom(select));
  // Gradings are fetched after the list, with one or two more queries for each hand-in: 30
  // hand-ins take up to 61 queries in all.
  for (HandInRecord& handIn : handIns) fillGrading(c, handIn);
  return handIns;
}

std::optional<HandInRecord> PostgresStore::handIn(RowId id) {
  PostgresPool::Lease lease = pool_.lease();
  std::vector<HandInRecord> found = handInsWhere(lease.get(), "WHERE h.id = ?", id, std::nullopt);
  if (found.empty()) return std::nullopt;
  // Moved out of the vector, which spares a copy of the program and its verdicts.
  return std::move(found.front());
}

std::vector<HandInRecord> PostgresStore::handInsOf(RowId pupilId, std::optional<RowId> taskId) {
  PostgresPool::Lease lease = pool_.lease();
  if (taskId)
    return handInsWhere(lease.get(), kHandInsOfPupilTask, pupilId, taskId);
  return handInsWhere(lease.get(), kHandInsOfPupil, pupilId, std::nullopt);
}

std::size_t PostgresStore::handInCount(RowId pupilId, RowId taskId) {
  PostgresPool::Lease lease = pool_.lease();
  return static_cast<std::size_t>(Statement(lease.get(), kHandInCountOf).bind(pupilId).bind(taskId).single());
}

std::vector<HandInSummary> PostgresStore::handInSummaries(RowId classId) {
  return everyRow(pool_.lease().get(), kHandInSummariesOfClass, summaryFrom<Statement>, classId);
}

std::vector<HandInRecord> PostgresStore::latestHandIns(RowId classId) {
  PostgresPool::Lease lease = pool_.lease();
  return handInsWhere(lease.get(), kLatestHandInsOfClass, classId, std::nullopt);
}

std::vector<HandInRecord> PostgresStore::handInsNotGradedOn(RowId taskId, RowId versionId) {
  PostgresPool::Lease lease = pool_.lease();
  return handInsWhere(lease.get(), kHandInsNotGradedOn, taskId, versionId);
}

void PostgresStore::addSession(const std::string& tokenHash, const SessionRecord& session) {
  PostgresPool::Lease lease = pool_.lease();
  Statement(lease.get(), kSessionAdded)
      .bindBlob(tokenHash)
      .bind(sessionWord(session.kind))
      .bind(session.subjectId)
      .bind(session.expires)
      .run();
}

std::optional<SessionRecord> PostgresStore::session(const std::string& tokenHash, int64_t now) {
  return firstRow(pool_.lease().get(), kSessionOf, sessionFrom<Statement>, Bytes{tokenHash}, now);
}

void PostgresStore::removeSession(const std::string& tokenHash) {
  PostgresPool::Lease lease = pool_.lease();
  Statement(lease.get(), kSessionRemoved).bindBlob(tokenHash).run();
}

void PostgresStore::removeExpiredSessions(int64_t now) {
  PostgresPool::Lease lease = pool_.lease();
  Statement(lease.get(), kExpiredSessionsRemoved).bind(now).run();
}

void PostgresStore::changeSignInCount(SignInScope scope, RowId key, const SignInChange& change) {
  PostgresPool::Lease lease = pool_.lease();
  PostgresConnection* c = lease.get();
  Transaction transaction(c);
  // FOR UPDATE locks only rows that exist, so this has to run before the read.
  Statement(c, kSignInCountMade).bind(signInWord(scope)).bind(key).run();
  // Attempts on one key at once, through this server or another, are counted in turn.
  Statement read(c, std::string(kSignInCountRead) + " FOR UPDATE");
  read.bind(signInWord(scope)).bind(key);
  // `change` runs while the row is locked and the connection is lent. It should be brief and
  // should not call the store again: in a pool of one connection that call would wait forever. If
  // it throws, the transaction rolls back.
  std::optional<SignInCount> changed = change(read.step() ? signInCountFrom(read) : SignInCount{});
  // No value from `change` means that the count stays as it was; the transaction is committed
  // either way.
  if (changed)
    Statement(c, kSignInCountWritten)
        .bind(changed->windowStart)
        .bind(changed->lastAttempt)
        .bind(int64_t{changed->attempts})
        .bind(signInWord(scope))
        .bind(key)
        .run();
  transaction.commit();
}

std::optional<ClassCopy> PostgresStore::classCopy(RowId classId) {
  PostgresPool::Lease lease = pool_.lease();
  PostgresConnection* c = lease.get();
  // Every statement sees the same moment, whatever other servers write meanwhile.
  Transaction transaction(c, "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
  std::optional<ClassRecord> record = firstRow(c, kClassById, classFrom<Statement>, classId);
  // Returning here rolls back a transaction that has only read.
  if (!record) return std::nullopt;
  // Every query of the copy takes the class id as its one value. `onRow` is given the statement
  // standing on the current row and must take what it needs before the next step.
  ClassCopy copy = readClassCopy(*record, [&](const char* sql, const auto& onRow) {
    Statement rows(c, sql);
    rows.bind(classId);
    while (rows.step()) onRow(rows);
  });
  transaction.commit();
  return copy;
}

ClassCopyAdded PostgresStore::addClassCopy(RowId teacherId, const ClassCopy& copy) {
  PostgresPool::Lease lease = pool_.lease();
  PostgresConnection* c = lease.get();
  Transaction transaction(c);
  // Gives the first column of the first row, or nothing when no row matches; the shared copying
  // code uses it to look up what is already there.
  auto find = [&](const char* sql, const auto&... values) -> std::optional<RowId> {
    Statement statement(c, sql);
    if (!bindAll(statement, values...).step()) return std::nullopt;
    return statement.integer(0);
  };
  // A broken constraint is thrown from here, which undoes everything the copy has written so far.
  auto insert = [&](const char* sql, const auto&... values) -> RowId {
    Statement statement(c, std::string(sql) + " RETURNING id");
    return bindAll(statement, values...).single();
  };
  // Uses the same connection, and so the same transaction, as the inserts around it.
  auto grade = [&](RowId handInId, const GradingRecord& grading) { writeGrading(c, handInId, grading); };
  ClassCopyAdded added = writeClassCopy(teacherId, copy, find, insert, grade);
  // With any other outcome the rows written before it was reached are rolled back when the
  // transaction goes out of scope.
  if (added.outcome == ClassCopyAdded::Outcome::added) transaction.commit();
  return added;
}

}  // namespace tivelka

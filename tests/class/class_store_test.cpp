// The class server's store on the real engines, each test once on an SQLite file
// and once on a fresh PostgreSQL database: the schema made from nothing and brought
// up from an older version, what each kind of record reads back as, the constraints
// the pages rely on, servers that start and write side by side, a writer killed in
// the middle of its writes; SQLite's online backup and PostgreSQL's connections
// that mend themselves.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "class/postgres_store.h"
#include "class/sign_in_throttle.h"
#include "class/sqlite_store.h"
#include "class/test_databases.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

GradingRecord grading(RowId version, int number, uint64_t points, std::vector<bool> passed) {
  GradingRecord record;
  record.versionId = version;
  record.versionNumber = number;
  record.points = points;
  record.total = passed.size();
  record.mark = points == passed.size() ? "5" : "";
  for (bool pass : passed) record.cases.push_back({pass, pass ? "" : "строка 1: ожидалось 3", 17});
  record.graded = 1000;
  return record;
}

// A teacher with a class of two pupils and a task, as most tests start.
struct SmallClass {
  RowId teacher = 0, schoolClass = 0, task = 0, version = 0;
  std::vector<RowId> pupils;

  explicit SmallClass(ClassStore& store) {
    teacher = *store.addTeacher("Мария Ивановна", "hash", 1);
    schoolClass = *store.addClass(teacher, "8 Б", "111 222", std::string(16, 's'), 1);
    pupils = *store.addPupils(schoolClass, {{"Аня", "code-1"}, {"Боря", "code-2"}});
    task = store.addTask(schoolClass, "Сумма", Scoring::best, "title = \"Сумма\"", 2);
    version = store.task(task)->latestVersionId;
  }
};

class StoreTest : public ::testing::TestWithParam<SqlDialect> {
 protected:
  void SetUp() override {
    TIVELKA_SKIP_WITHOUT_POSTGRES(GetParam());
    database_ = std::make_unique<test::TestDatabase>(GetParam());
  }
  std::unique_ptr<ClassStore> open(int upToVersion = latestSchemaVersion()) const {
    return database_->open(upToVersion);
  }
  // SQLite's own check of its file; PostgreSQL keeps its files to itself.
  static void expectWhole(ClassStore& store) {
    if (auto* sqlite = dynamic_cast<SqliteStore*>(&store)) {
      EXPECT_EQ(sqlite->integrityCheck(), "ok");
    }
  }
  std::unique_ptr<test::TestDatabase> database_;
};

INSTANTIATE_TEST_SUITE_P(, StoreTest, ::testing::Values(SqlDialect::sqlite, SqlDialect::postgresql),
                         test::dialectName);

TEST_P(StoreTest, AnEmptyDatabaseGetsTheWholeSchemaAndEveryRecordReadsBackAsWritten) {
  std::unique_ptr<ClassStore> opened = open();
  ClassStore& store = *opened;
  EXPECT_EQ(store.schemaVersion(), latestSchemaVersion());
  expectWhole(store);
  // Texts that mean something to SQL are only texts to the store.
  const std::string hostile = "Robert'); DROP TABLE teachers; -- <script>";
  RowId teacher = *store.addTeacher(hostile, "$argon2id$hash", 5);
  EXPECT_EQ(store.teacherByName(hostile)->id, teacher);
  EXPECT_EQ(store.teacher(teacher)->passwordHash, "$argon2id$hash");
  EXPECT_FALSE(store.addTeacher(hostile, "other", 6)) << "a name is one account";
  RowId schoolClass = *store.addClass(teacher, hostile, "123 456", std::string("\0salt", 5), 7);
  EXPECT_FALSE(store.addClass(teacher, "другой", "123 456", "x", 8)) << "a class code is one class";
  ClassRecord read = *store.classByCode("123 456");
  EXPECT_EQ(read.id, schoolClass);
  EXPECT_EQ(read.name, hostile);
  EXPECT_EQ(read.codeSalt, std::string("\0salt", 5));
  EXPECT_EQ(store.classesOf(teacher).size(), 1u);

  std::vector<RowId> pupils = *store.addPupils(schoolClass, {{"Иванов", "h1"}, {"Иванов", "h2"}});
  EXPECT_FALSE(store.addPupils(schoolClass, {{"Петров", "h3"}, {"Сидоров", "h1"}}))
      << "a code already in the class";
  ASSERT_EQ(store.pupilCount(schoolClass), 2u) << "the refused list is added not even in part";
  std::vector<RowId> more = *store.addPupils(schoolClass, {{"Петров", "h3"}});
  EXPECT_EQ(store.pupil(more[0])->number, 3) << "numbers go on after the class's last";
  EXPECT_EQ(store.pupilByCode(schoolClass, "h2")->id, pupils[1]);
  EXPECT_FALSE(store.pupilByCode(schoolClass, "h9"));

  RowId task = store.addTask(schoolClass, "Сумма", Scoring::last, "file v1", 10);
  TaskRecord taskRead = *store.task(task);
  EXPECT_EQ(taskRead.scoring, Scoring::last);
  EXPECT_EQ(taskRead.latestVersion, 1);
  EXPECT_FALSE(taskRead.openAt(10)) << "a new task is closed";
  store.setTaskTimes(task, 20, 30);
  taskRead = *store.task(task);
  EXPECT_FALSE(taskRead.openAt(19));
  EXPECT_TRUE(taskRead.openAt(20));
  EXPECT_FALSE(taskRead.openAt(30));
  EXPECT_EQ(store.addTaskVersion(task, "Сумма двух", "file v2", 11), 2);
  EXPECT_EQ(store.task(task)->title, "Сумма двух");
  EXPECT_EQ(store.taskVersionNumbered(task, 1)->file, "file v1");
  EXPECT_EQ(store.taskVersion(store.task(task)->latestVersionId)->file, "file v2");

  RowId version = store.task(task)->latestVersionId;
  std::string image(512, '\0');
  image[7] = '\xFF';
  RowId handIn = store.recordHandIn(pupils[0], task, ProgramKind::image, image, 25,
                                    grading(version, 2, 1, {true, false}));
  HandInRecord handInRead = *store.handIn(handIn);
  EXPECT_EQ(handInRead.program, image);
  EXPECT_EQ(handInRead.kind, ProgramKind::image);
  EXPECT_EQ(handInRead.grading.versionNumber, 2);
  ASSERT_EQ(handInRead.grading.cases.size(), 2u);
  EXPECT_FALSE(handInRead.grading.cases[1].passed);
  EXPECT_EQ(handInRead.grading.cases[1].reason, "строка 1: ожидалось 3");
  EXPECT_EQ(store.handInsOf(pupils[0], task).size(), 1u);
  EXPECT_TRUE(store.handInsOf(pupils[1], std::nullopt).empty());
  store.recordHandIn(pupils[0], task, ProgramKind::source, "HLT\n", 26, grading(version, 2, 0, {false}));
  EXPECT_EQ(store.handInCount(pupils[0], task), 2u);
  EXPECT_EQ(store.handInCount(pupils[1], task), 0u);
}

TEST_P(StoreTest, AnOlderDatabaseIsBroughtUpToDateWithItsRecordsKept) {
  {
    std::unique_ptr<ClassStore> older = open(1);
    ASSERT_EQ(older->schemaVersion(), 1);
    RowId teacher = *older->addTeacher("Учитель", "hash", 1);
    RowId schoolClass = *older->addClass(teacher, "7 А", "555 666", std::string(16, 's'), 1);
    older->addPupils(schoolClass, {{"Аня", "h1"}});
  }
  std::unique_ptr<ClassStore> opened = open();
  ClassStore& store = *opened;
  EXPECT_EQ(store.schemaVersion(), latestSchemaVersion());
  ClassRecord schoolClass = *store.classByCode("555 666");
  EXPECT_EQ(store.pupilsOf(schoolClass.id).at(0).name, "Аня");
  RowId task = store.addTask(schoolClass.id, "Новое", Scoring::best, "file", 2);
  EXPECT_EQ(store.tasksOf(schoolClass.id).at(0).id, task) << "the newer tables are there";
  expectWhole(store);
}

TEST_P(StoreTest, ADatabaseOfANewerProgramIsRefusedUntouchedAndNoDatabaseIsAnError) {
  { open(); }
  database_->execute(schemaVersionUpdate(GetParam(), 99));
  EXPECT_THROW(open(), StoreError);
  database_->execute(schemaVersionUpdate(GetParam(), latestSchemaVersion()));
  EXPECT_EQ(open()->schemaVersion(), latestSchemaVersion()) << "the refusal changed nothing";
  EXPECT_THROW(database_->openNowhere(), StoreError);
}

TEST_P(StoreTest, ARegradeAddsAGradingAndTheLatestVersionCounts) {
  std::unique_ptr<ClassStore> opened = open();
  ClassStore& store = *opened;
  SmallClass small(store);
  RowId first = store.recordHandIn(small.pupils[0], small.task, ProgramKind::source, "A\x1A", 5,
                                   grading(small.version, 1, 0, {false}));
  store.addTaskVersion(small.task, "Сумма", "v2", 6);
  RowId second = store.task(small.task)->latestVersionId;
  EXPECT_EQ(store.handInsNotGradedOn(small.task, second).size(), 1u);
  store.addGrading(first, grading(second, 2, 1, {true}));
  store.addGrading(first, grading(second, 2, 1, {true}));  // again on the same version: replaced
  EXPECT_TRUE(store.handInsNotGradedOn(small.task, second).empty());
  HandInRecord read = *store.handIn(first);
  EXPECT_EQ(read.grading.versionNumber, 2);
  EXPECT_EQ(read.grading.cases.size(), 1u);
  std::vector<HandInSummary> summaries = store.handInSummaries(small.schoolClass);
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_TRUE(summaries[0].allPassed);
  EXPECT_EQ(summaries[0].versionNumber, 2);
}

TEST_P(StoreTest, SessionsEndAtTheirTimeAndWithANewCodeOrPassword) {
  std::unique_ptr<ClassStore> opened = open();
  ClassStore& store = *opened;
  SmallClass small(store);
  store.addSession("pupil-token", {SessionKind::pupil, small.pupils[0], 100});
  store.addSession("teacher-token", {SessionKind::teacher, small.teacher, 100});
  EXPECT_TRUE(store.session("pupil-token", 99));
  EXPECT_FALSE(store.session("pupil-token", 100));
  store.removeExpiredSessions(50);
  EXPECT_TRUE(store.session("teacher-token", 60));
  EXPECT_FALSE(store.replacePupilCode(small.pupils[0], "code-2")) << "another pupil's code";
  EXPECT_TRUE(store.session("pupil-token", 60)) << "a refused code changes nothing";
  EXPECT_TRUE(store.replacePupilCode(small.pupils[0], "code-3"));
  EXPECT_FALSE(store.session("pupil-token", 60));
  EXPECT_EQ(store.pupilByCode(small.schoolClass, "code-3")->id, small.pupils[0]);
  store.setTeacherPassword(small.teacher, "new-hash");
  EXPECT_FALSE(store.session("teacher-token", 60));
  EXPECT_EQ(store.teacher(small.teacher)->passwordHash, "new-hash");
}

TEST(SqliteStoreTest, ABackupIsAWholeDatabaseOfItsOwnWhileTheOriginalIsInUse) {
  test::TemporaryDirectory dir;
  SqliteStore store(dir.path("class.db"));
  SmallClass small(store);
  store.recordHandIn(small.pupils[1], small.task, ProgramKind::source, "B\x1A", 5,
                     grading(small.version, 1, 1, {true}));
  ASSERT_EQ(store.backupTo(dir.path("copy.db")), "");
  store.recordHandIn(small.pupils[1], small.task, ProgramKind::source, "C\x1A", 6,
                     grading(small.version, 1, 1, {true}));
  SqliteStore copy(dir.path("copy.db"));
  EXPECT_EQ(copy.integrityCheck(), "ok");
  EXPECT_EQ(copy.handInsOf(small.pupils[1], small.task).size(), 1u) << "the moment of the copy";
  EXPECT_EQ(store.handInsOf(small.pupils[1], small.task).size(), 2u);
  EXPECT_NE(store.backupTo(dir.path("no/such/folder/copy.db")), "");
}

// A writer killed at an arbitrary moment of recording hand-ins, five times over:
// every hand-in it had finished is there, each with its whole grading, and nothing
// half-written is.
TEST_P(StoreTest, AWriterKilledBetweenItsWritesLosesNothingFinishedAndLeavesNothingHalf) {
  RowId pupil = 0, task = 0, version = 0;
  {
    std::unique_ptr<ClassStore> store = open();
    SmallClass small(*store);
    pupil = small.pupils[0];
    task = small.task;
    version = small.version;
  }
  std::vector<RowId> acknowledged;
  for (int round = 0; round < 5; ++round) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeEnds[0]);
      try {
        std::unique_ptr<ClassStore> store = open();
        for (;;) {
          RowId id = store->recordHandIn(pupil, task, ProgramKind::source, std::string(3000, 'x') + "\x1A",
                                         round, grading(version, 1, 2, {true, true, false, true}));
          if (::write(pipeEnds[1], &id, sizeof id) != sizeof id) ::_exit(1);
        }
      } catch (...) {
        ::_exit(1);  // the parent sees a child that was not killed
      }
    }
    ::close(pipeEnds[1]);
    RowId id = 0;
    // A few finished hand-ins, then the kill lands somewhere in the next ones.
    for (int i = 0; i < 3 + round && ::read(pipeEnds[0], &id, sizeof id) == sizeof id; ++i)
      acknowledged.push_back(id);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    while (::read(pipeEnds[0], &id, sizeof id) == sizeof id) acknowledged.push_back(id);
    ::close(pipeEnds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
  }
  std::unique_ptr<ClassStore> opened = open();
  ClassStore& store = *opened;
  expectWhole(store);
  std::vector<HandInRecord> kept = store.handInsOf(pupil, task);
  for (RowId id : acknowledged) {
    std::optional<HandInRecord> handIn = store.handIn(id);
    ASSERT_TRUE(handIn) << "acknowledged hand-in " << id << " is lost";
  }
  for (const HandInRecord& handIn : kept) {
    EXPECT_EQ(handIn.grading.cases.size(), 4u) << "hand-in " << handIn.id << " without its whole grading";
    EXPECT_EQ(handIn.program.size(), 3001u);
  }
  EXPECT_GE(kept.size(), acknowledged.size());
  EXPECT_EQ(store.handInCount(pupil, task), kept.size());
}

// Servers started together on one new database: one migrates, the others wait for
// it and find the schema whole; then they write side by side, numbering the pupils
// of one class and recording hand-ins without losing or doubling any.
TEST_P(StoreTest, ServersStartingAndWritingSideBySideMigrateOnceAndLoseNothing) {
  constexpr int kServers = 6;
  constexpr int kPupilsEach = 5;
  std::vector<std::unique_ptr<ClassStore>> stores(kServers);
  {
    std::atomic<int> failures{0};
    std::vector<std::thread> starting;
    for (auto& store : stores)
      starting.emplace_back([&] {
        try {
          store = open();
        } catch (const StoreError& error) {
          ADD_FAILURE() << error.what();
          ++failures;
        }
      });
    for (std::thread& thread : starting) thread.join();
    ASSERT_EQ(failures, 0);
  }
  for (auto& store : stores) EXPECT_EQ(store->schemaVersion(), latestSchemaVersion());
  SmallClass small(*stores[0]);
  std::atomic<int> refused{0};
  std::vector<std::thread> writers;
  for (int server = 0; server < kServers; ++server)
    writers.emplace_back([&, server] {
      for (int i = 0; i < kPupilsEach; ++i) {
        std::string code = "s" + std::to_string(server) + "-" + std::to_string(i);
        std::optional<std::vector<RowId>> added =
            stores[server]->addPupils(small.schoolClass, {{"Ученик " + code, code}});
        if (!added) {
          ++refused;
          continue;
        }
        stores[server]->recordHandIn(added->at(0), small.task, ProgramKind::source, code, i,
                                     grading(small.version, 1, 1, {true}));
      }
    });
  for (std::thread& thread : writers) thread.join();
  EXPECT_EQ(refused, 0) << "a list refused as if its code were taken";
  std::vector<PupilRecord> pupils = stores[1]->pupilsOf(small.schoolClass);
  ASSERT_EQ(pupils.size(), std::size_t(2 + kServers * kPupilsEach));
  for (std::size_t i = 0; i < pupils.size(); ++i) EXPECT_EQ(pupils[i].number, int(i + 1));
  EXPECT_EQ(stores[2]->handInSummaries(small.schoolClass).size(), std::size_t(kServers * kPupilsEach))
      << "every hand-in once, seen from another server";
}

// Two servers of one database count the same sign-in attempts: sent side by side
// through both, no more pass than the rule lets through; a success gives one back
// to both; the window's end and another key or scope start afresh.
TEST_P(StoreTest, SignInAttemptsAreCountedTogetherByEveryServerOfTheDatabase) {
  constexpr ThrottleRule kRule{10, 10, 3600, 0};
  std::unique_ptr<ClassStore> stores[2] = {open(), open()};
  SignInThrottle throttles[2] = {{*stores[0], SignInScope::schoolClass, kRule},
                                 {*stores[1], SignInScope::schoolClass, kRule}};
  constexpr int64_t kNow = 1'000'000;
  std::atomic<int> allowed{0};
  std::vector<std::thread> senders;
  for (int i = 0; i < 8; ++i)
    senders.emplace_back([&, i] {
      for (int attempt = 0; attempt < 5; ++attempt) allowed += throttles[i % 2].attempt(7, kNow).allowed;
    });
  for (std::thread& sender : senders) sender.join();
  EXPECT_EQ(allowed, kRule.refusedAfter);
  SignInThrottle::Decision refused = throttles[1].attempt(7, kNow + 100);
  EXPECT_FALSE(refused.allowed);
  EXPECT_EQ(refused.retryAfter, 3500) << "until the window that began at the first attempt ends";
  throttles[0].succeeded(7);
  EXPECT_TRUE(throttles[1].attempt(7, kNow + 100).allowed) << "the success gave one back";
  EXPECT_FALSE(throttles[0].attempt(7, kNow + 100).allowed);
  EXPECT_TRUE(throttles[0].attempt(8, kNow).allowed) << "another class";
  EXPECT_TRUE(SignInThrottle(*stores[1], SignInScope::teacher, kRule).attempt(7, kNow).allowed)
      << "a teacher of the same number";
  EXPECT_TRUE(throttles[1].attempt(7, kNow + 3600).allowed) << "a new window";
}

// Connections the database ended (as a restart of it does) are replaced by the pool
// without the server's help: the next requests find the store working.
TEST(PostgresStoreTest, ConnectionsTheDatabaseEndedAreReplacedByThemselves) {
  TIVELKA_SKIP_WITHOUT_POSTGRES(SqlDialect::postgresql);
  test::TestDatabase database(SqlDialect::postgresql);
  PostgresStore store(database.place(), latestSchemaVersion(), 3);
  SmallClass small(store);
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) readers.emplace_back([&] { EXPECT_EQ(store.pupilCount(small.schoolClass), 2u); });
  for (std::thread& thread : readers) thread.join();
  const std::string endAll =
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
      " WHERE datname = current_database() AND pid <> pg_backend_pid()";
  for (int round = 0; round < 2; ++round) {
    database.execute(endAll);
    // The server closes its end a moment after it was told to: the pool notices it
    // when it lends the connection, or the request fails and the next one works.
    int failed = 0;
    for (int i = 0; i < 6; ++i) {
      try {
        EXPECT_EQ(store.pupilsOf(small.schoolClass).size(), 2u);
      } catch (const StoreError& error) {
        EXPECT_NE(std::string(error.what()).find("PostgreSQL"), std::string::npos) << error.what();
        ++failed;
      }
    }
    EXPECT_LE(failed, 3) << "one failure at most for each connection the pool had";
    EXPECT_EQ(store.pupilCount(small.schoolClass), 2u);
  }
}

// Once the database has ended the pool's idle connections (they are gone from its
// list of them, as after a restart), no request fails: a connection is looked at
// before it is lent, past the last words its server sent on it, so that none that
// ended is lent again. A failure is then one of the database out of reach.
TEST(PostgresStoreTest, ConnectionsTheDatabaseEndedWhileIdleAreNeverLentAgain) {
  TIVELKA_SKIP_WITHOUT_POSTGRES(SqlDialect::postgresql);
  test::TestDatabase database(SqlDialect::postgresql);
  PostgresStore store(database.place(), latestSchemaVersion(), 3);
  SmallClass small(store);
  auto others = [&](const std::string& select) {
    PGconn* connection = PQconnectdb(database.place().c_str());
    PGresult* result = PQexec(connection, ("SELECT " + select + " FROM pg_stat_activity WHERE datname = "
                                           "current_database() AND pid <> pg_backend_pid()").c_str());
    bool answered = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0;
    int count = answered ? std::atoi(PQgetvalue(result, 0, 0)) : -1;
    PQclear(result);
    PQfinish(connection);
    return count;
  };
  for (int round = 0; round < 2; ++round) {
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) readers.emplace_back([&] { EXPECT_EQ(store.pupilCount(small.schoolClass), 2u); });
    for (std::thread& thread : readers) thread.join();
    ASSERT_GT(others("COUNT(*)"), 0);
    others("COUNT(pg_terminate_backend(pid))");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (others("COUNT(*)") != 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_EQ(others("COUNT(*)"), 0) << "the database did not end its connections";
    for (int i = 0; i < 4; ++i) {
      try {
        EXPECT_EQ(store.pupilsOf(small.schoolClass).size(), 2u);
      } catch (const StoreError& error) {
        ADD_FAILURE() << "round " << round << ", request " << i << ": " << error.what();
      }
    }
  }
}

TEST(PostgresStoreTest, ADatabaseOutOfReachIsToldAsSuch) {
  TIVELKA_SKIP_WITHOUT_POSTGRES(SqlDialect::postgresql);
  test::TestDatabase database(SqlDialect::postgresql);
  try {
    database.openNowhere();
    ADD_FAILURE() << "a store opened on no database";
  } catch (const StoreError& error) {
    EXPECT_EQ(error.fault(), StoreFault::unreachable) << error.what();
  }
}

}  // namespace
}  // namespace tivelka

#pragma once
// The databases the class server's tests run on, one of each kind per test: an
// SQLite file in the test's own folder, or a fresh PostgreSQL database in the
// throw-away cluster that the test script starts and names in the environment
// variable TIVELKA_TEST_POSTGRES (libpq's key=value words, as
// tools/postgres_cluster.sh prints them). Without it the PostgreSQL half of a test
// is skipped, so that a plain ctest still runs the rest. The database is dropped
// when the test ends; each has a name of its own, so tests run side by side.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "class/class_store.h"
#include "class/store_schema.h"
#include "support/temporary_directory.h"

namespace tivelka::test {

// The cluster's connection, or nothing when the tests run without one.
const char* postgresCluster();

class TestDatabase {
 public:
  // A PostgreSQL one needs the cluster: check postgresCluster() first (or use
  // skipWithoutPostgres()). `cluster` names another one (a test's own), in the same
  // words.
  explicit TestDatabase(SqlDialect dialect, const char* cluster = nullptr);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  SqlDialect dialect() const { return dialect_; }
  // The store on this database, migrated up to `upToVersion`.
  std::unique_ptr<ClassStore> open(int upToVersion = latestSchemaVersion()) const;
  // A store where there is no database: the open throws StoreError.
  std::unique_ptr<ClassStore> openNowhere() const;
  // Statements without values straight on the database, beside any store.
  void execute(const std::string& sql) const;
  // The connection (a key=value one for PostgreSQL) or the file.
  const std::string& place() const { return place_; }
  // What --db of the class commands names it by: sqlite:FILE or a postgresql:// address.
  std::string dbOption() const;

 private:
  SqlDialect dialect_;
  TemporaryDirectory dir_;
  std::string cluster_;  // PostgreSQL's
  std::string name_;
  std::string place_;
};

// The name of a test's instance for each kind of database.
std::string dialectName(const ::testing::TestParamInfo<SqlDialect>& info);

}  // namespace tivelka::test

// In SetUp of a fixture with a database of the kind `dialect`.
#define TIVELKA_SKIP_WITHOUT_POSTGRES(dialect)                                             \
  if ((dialect) == ::tivelka::SqlDialect::postgresql && !::tivelka::test::postgresCluster()) \
  GTEST_SKIP() << "no PostgreSQL: TIVELKA_TEST_POSTGRES is not set (./test.sh starts a cluster;"  \
                  " docs/developing.md tells how by hand)"

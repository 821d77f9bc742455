/*
 * Gives a test a database that lasts as long as its TestDatabase object. For SQLite the
 * constructor picks a file path in the object's own folder; for PostgreSQL it creates a database
 * through the cluster's connection, and the destructor drops it the same way. Stores and direct
 * statements both go to place_. An empty name_ marks the SQLite kind, which leaves the destructor
 * nothing to drop.
 */
#include "class/test_databases.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "class/postgres_store.h"
#include "class/sqlite_store.h"
#include "support/postgres_cluster.h"

namespace tivelka::test {
namespace {

// The process id separates test programs running at once, the counter the databases within one:
// process 4321 gets tivelka_test_4321_0, then tivelka_test_4321_1.
std::string freshName() {
  static std::atomic<int> next{0};
  return "tivelka_test_" + std::to_string(::getpid()) + "_" + std::to_string(next++);
}

}  // namespace

const char* postgresCluster() {
  const char* cluster = std::getenv("TIVELKA_TEST_POSTGRES");
  return cluster && *cluster ? cluster : nullptr;
}

TestDatabase::TestDatabase(SqlDialect dialect, const char* cluster) : dialect_(dialect) {
  if (dialect_ == SqlDialect::sqlite) {
    place_ = dir_.path("class.db");
    return;
  }
  if (!cluster) cluster = postgresCluster();
  if (!cluster) throw std::logic_error("a PostgreSQL test database without the cluster");
  cluster_ = cluster;
  name_ = freshName();
  executeOnPostgres(cluster_, "CREATE DATABASE " + name_);
  // A later word of libpq's connection replaces an earlier one.
  place_ = cluster_ + " dbname=" + name_;
}

TestDatabase::~TestDatabase() {
  if (name_.empty()) return;
  try {
    // FORCE ends sessions still connected, which would otherwise make the drop fail.
    executeOnPostgres(cluster_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  } catch (const std::exception& error) {
    // An exception leaving a destructor would end the program, so it becomes a test failure.
    ADD_FAILURE() << error.what();
  }
}

std::unique_ptr<ClassStore> TestDatabase::open(int upToVersion) const {
  if (dialect_ == SqlDialect::sqlite) return std::make_unique<SqliteStore>(place_, upToVersion);
  return std::make_unique<PostgresStore>(place_, upToVersion);
}

std::unique_ptr<ClassStore> TestDatabase::openNowhere() const {
  if (dialect_ == SqlDialect::sqlite) return std::make_unique<SqliteStore>(dir_.path("no/such/folder/class.db"));
  return std::make_unique<PostgresStore>(cluster_ + " dbname=" + name_ + "_none");
}

std::string TestDatabase::dbOption() const {
  if (dialect_ == SqlDialect::sqlite) return "sqlite:" + place_;
  return postgresAddress(cluster_, name_);
}

void TestDatabase::execute(const std::string& sql) const {
  if (dialect_ == SqlDialect::postgresql) return executeOnPostgres(place_, sql);
  sqlite3* db = nullptr;
  std::string error;
  if (sqlite3_open(place_.c_str(), &db) != SQLITE_OK ||
      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    error = sqlite3_errmsg(db);
  // The message is copied before this, as closing frees it; a failed open can leave a handle to
  // close too.
  sqlite3_close(db);
  if (!error.empty()) throw std::runtime_error(sql + ": " + error);
}

std::string dialectName(const ::testing::TestParamInfo<SqlDialect>& info) {
  return info.param == SqlDialect::sqlite ? "Sqlite" : "Postgres";
}

}  // namespace tivelka::test

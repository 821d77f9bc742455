// The --db of the class commands: an SQLite file or a PostgreSQL address (with the
// PG* variables for what it leaves out) reaches that database; anything else, and a
// database that is not there, is refused with a message; a password in an address
// is never shown.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <sstream>

#include "batch/batch_command_fixture.h"
#include "class/postgres_store.h"
#include "class/test_databases.h"

namespace tivelka {
namespace {

constexpr const char* kPassword = "пароль учителя\nпароль учителя\n";

class ClassDatabaseOptionTest : public test::BatchCommandTest,
                                public ::testing::WithParamInterface<SqlDialect> {
 protected:
  void SetUp() override {
    TIVELKA_SKIP_WITHOUT_POSTGRES(GetParam());
    database_ = std::make_unique<test::TestDatabase>(GetParam());
  }
  test::Outcome addTeacher(const std::string& name, const std::string& db) const {
    return tivelka({"class", "add-teacher", name, "--db", db}, kPassword);
  }
  std::unique_ptr<test::TestDatabase> database_;
};

INSTANTIATE_TEST_SUITE_P(, ClassDatabaseOptionTest,
                         ::testing::Values(SqlDialect::sqlite, SqlDialect::postgresql), test::dialectName);

TEST_P(ClassDatabaseOptionTest, AddTeacherReachesTheDatabaseThatDbNames) {
  test::Outcome added = addTeacher("Мария", database_->dbOption());
  EXPECT_EQ(added.exitStatus, 0) << added.err;
  test::Outcome again = addTeacher("Мария", database_->dbOption());
  EXPECT_EQ(again.exitStatus, 1);
  EXPECT_NE(again.err.find("уже есть"), std::string::npos) << again.err;
  EXPECT_TRUE(database_->open()->teacherByName("Мария"));
}

class ClassDatabaseCommandTest : public test::BatchCommandTest {};

// "postgresql://" alone: the host, port, user and database all from the variables.
TEST_F(ClassDatabaseCommandTest, APostgresqlAddressLeavesToThePgVariablesWhatItLeavesOut) {
  TIVELKA_SKIP_WITHOUT_POSTGRES(SqlDialect::postgresql);
  test::TestDatabase database(SqlDialect::postgresql);
  const std::pair<const char*, const char*> variables[] = {
      {"host=", "PGHOST"}, {"port=", "PGPORT"}, {"user=", "PGUSER"}, {"dbname=", "PGDATABASE"}};
  std::istringstream words(database.place());
  for (std::string word; words >> word;)
    for (auto [key, variable] : variables)
      if (word.rfind(key, 0) == 0) ::setenv(variable, word.substr(std::strlen(key)).c_str(), 1);
  test::Outcome added = tivelka({"class", "add-teacher", "Пётр Ильич", "--db", "postgresql://"}, kPassword);
  for (auto [key, variable] : variables) ::unsetenv(variable);
  EXPECT_EQ(added.exitStatus, 0) << added.err;
  EXPECT_TRUE(database.open()->teacherByName("Пётр Ильич"));
}

TEST_F(ClassDatabaseCommandTest, ADbThatIsNoDatabaseOrCannotBeReachedIsRefusedWithAMessage) {
  struct Case {
    std::vector<std::string> arguments;
    std::string said;
  } const cases[] = {
      {{"class", "add-teacher", "Мария", "--db", "mysql://localhost/class"}, "postgresql://"},
      {{"class", "add-teacher", "Мария", "--db", "sqlite:"}, "sqlite:ФАЙЛ"},
      {{"class", "add-teacher", "Мария", "--db", "postgresql:///class?host=/no/such/folder"},
       "нет связи с базой PostgreSQL"},
      {{"class", "serve", "--db", "postgresql://user:secret@/class?host=/no/such/folder"},
       "нет связи с базой PostgreSQL"},
      {{"class", "backup", "copy.db", "--db", "postgresql:///class"}, "pg_dump"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    test::Outcome outcome = tivelka(c.arguments, kPassword);
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("secret"), std::string::npos) << outcome.err;
  }
}

TEST(PostgresAddress, IsShownWithoutItsPassword) {
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://", "postgresql://"},
      {"postgresql://host/class", "postgresql://host/class"},
      {"postgresql://teacher@host:5433/class", "postgresql://teacher@host:5433/class"},
      {"postgresql://teacher:secret@host:5433/class", "postgresql://teacher@host:5433/class"},
      {"postgres://teacher:se:cr@et@host/class", "postgres://teacher@host/class"},
      {"postgresql:///class?host=/run/pg&password=secret&port=5", "postgresql:///class?host=/run/pg&port=5"},
      {"postgresql://host/class?password=secret", "postgresql://host/class"},
      {"postgresql://host/a@b", "postgresql://host/a@b"},
  };
  for (auto [address, shown] : cases) EXPECT_EQ(withoutPassword(address), shown) << address;
}

}  // namespace
}  // namespace tivelka

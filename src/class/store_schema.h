#pragma once
// The class server's schema, written once for both stores: the migrations in order
// (the schema's version N is the first N of them) and the few places where the two
// database engines say the same thing differently: column types, the generated row
// key, where the schema's version is kept, and how a migration holds off another
// process migrating the same database. Every store takes its SQL for these from here.

#include <functional>
#include <string>

namespace tivelka {

enum class SqlDialect { sqlite, postgresql };

// The number of migrations: the version of a database they have all been applied to.
int latestSchemaVersion();

// Migration `index` (from 0: it brings version `index` to `index + 1`) in the
// dialect's words; one or more statements.
std::string migrationSql(int index, SqlDialect dialect);

// Brings a database of the schema's version `version` up to `upToVersion` (at most
// the latest), each migration and its new version run through `execute`, inside the
// caller's migration transaction; throws StoreError for a database of a newer
// program, before anything is run.
void applyMigrations(SqlDialect dialect, int version, int upToVersion,
                     const std::function<void(const std::string&)>& execute);

// Run in a migration's transaction before anything else: keeps out any other
// process's migration until the transaction ends (SQLite: the write lock, taken at
// BEGIN IMMEDIATE; PostgreSQL: an advisory lock on a number of our own).
const char* migrationBegin(SqlDialect dialect);

// The schema's version as one integer in one row (0 for a database without one),
// and the statement that records a new version: the number is the program's own,
// never anything that came in.
const char* schemaVersionQuery(SqlDialect dialect);
std::string schemaVersionUpdate(SqlDialect dialect, int version);

}  // namespace tivelka

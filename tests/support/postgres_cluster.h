#pragma once
// A throw-away PostgreSQL cluster as tools/postgres_cluster.sh prints its connection
// (libpq's key=value words, no blanks in any value): statements without values run
// straight on it, beside any store (making and dropping databases), and the
// postgresql:// address of one of its databases as the class commands' --db takes it.

#include <libpq-fe.h>

#include <sstream>
#include <stdexcept>
#include <string>

namespace tivelka::test {

// Throws std::runtime_error with libpq's message when the statement fails.
inline void executeOnPostgres(const std::string& connection, const std::string& sql) {
  PGconn* c = PQconnectdb(connection.c_str());
  std::string error;
  if (PQstatus(c) != CONNECTION_OK) {
    error = PQerrorMessage(c);
  } else {
    PGresult* result = PQexec(c, sql.c_str());
    ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) error = PQresultErrorMessage(result);
    PQclear(result);
  }
  PQfinish(c);
  if (!error.empty()) throw std::runtime_error(sql + ": " + error);
}

// The cluster's words (host=FOLDER port=N user=NAME) as the parameters of the address
// of its database `database`.
inline std::string postgresAddress(const std::string& cluster, const std::string& database) {
  std::string parameters;
  std::istringstream words(cluster);
  for (std::string word; words >> word;)
    if (word.rfind("dbname=", 0) != 0) parameters += (parameters.empty() ? "?" : "&") + word;
  return "postgresql:///" + database + parameters;
}

}  // namespace tivelka::test

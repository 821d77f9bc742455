#pragma once
// A small pool of connections to one PostgreSQL database, shared by the server's
// threads. A connection is lent to one thread at a time; a thread that finds every
// connection lent waits for one. A connection that broke (the database restarted,
// the network went) is closed when it comes back or is found broken while idle, and
// a new one is opened in its place when next needed, so that the pool mends itself
// without the server being restarted.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct pg_conn PGconn;

namespace tivelka {

// One connection of the pool with the statements prepared on it: each text of SQL is
// parsed and planned once a connection and run by its name after that. The prepared
// statements end with the connection, so that one opened in place of a broken one
// prepares them anew.
class PostgresConnection {
 public:
  explicit PostgresConnection(PGconn* connection) : connection_(connection) {}
  ~PostgresConnection();
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;

  PGconn* get() const { return connection_; }
  // The name `sql` (with $1, $2, ... for its values) is prepared under on this
  // connection, prepared now if it has not been; nullptr with the database's message
  // in `error` when it cannot be, and it is tried again the next time.
  const char* prepared(const std::string& sql, std::string& error);

 private:
  PGconn* connection_;
  std::unordered_map<std::string, std::string> names_;  // by the text of their SQL
};

class PostgresPool {
 public:
  // `connection` is libpq's: a postgresql:// address or key=value words; whatever
  // they leave out comes from the PG* environment variables. Opens one connection at
  // once, so that a wrong address is told at start; throws StoreError.
  PostgresPool(std::string connection, std::size_t size);
  ~PostgresPool();
  PostgresPool(const PostgresPool&) = delete;
  PostgresPool& operator=(const PostgresPool&) = delete;

  class Lease {
   public:
    Lease(PostgresPool& pool, std::unique_ptr<PostgresConnection> connection)
        : pool_(&pool), connection_(std::move(connection)) {}
    ~Lease();
    Lease(Lease&& other) noexcept;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease& operator=(Lease&&) = delete;
    PostgresConnection* get() const { return connection_.get(); }

   private:
    PostgresPool* pool_;
    std::unique_ptr<PostgresConnection> connection_;
  };
  // A working connection (as far as can be told without a round trip); throws
  // StoreError when none can be opened.
  Lease lease();

 private:
  std::unique_ptr<PostgresConnection> open();
  void giveBack(std::unique_ptr<PostgresConnection> connection);

  std::string connection_;
  std::size_t size_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<PostgresConnection>> idle_;
  std::size_t open_ = 0;  // idle and lent
};

// Libpq's message, on one line, for the administrator's eyes.
std::string postgresMessage(const char* message);

}  // namespace tivelka

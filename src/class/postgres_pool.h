#pragma once
// A small pool of connections to one PostgreSQL database, shared by the server's
// threads. A connection is lent to one thread at a time; a thread that finds every
// connection lent waits for one. A connection that broke (the database restarted,
// the network went) is closed when it comes back or is found broken while idle, and
// a new one is opened in its place when next needed, so that the pool mends itself
// without the server being restarted.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

typedef struct pg_conn PGconn;

namespace tivelka {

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
    Lease(PostgresPool& pool, PGconn* connection) : pool_(&pool), connection_(connection) {}
    ~Lease();
    Lease(Lease&& other) noexcept;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease& operator=(Lease&&) = delete;
    PGconn* get() const { return connection_; }

   private:
    PostgresPool* pool_;
    PGconn* connection_;
  };
  // A working connection (as far as can be told without a round trip); throws
  // StoreError when none can be opened.
  Lease lease();

 private:
  PGconn* open();
  void giveBack(PGconn* connection);

  std::string connection_;
  std::size_t size_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<PGconn*> idle_;
  std::size_t open_ = 0;  // idle and lent
};

// Libpq's message, on one line, for the administrator's eyes.
std::string postgresMessage(const char* message);

}  // namespace tivelka

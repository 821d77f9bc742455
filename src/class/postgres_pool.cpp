#include "class/postgres_pool.h"

#include <libpq-fe.h>

#include <string_view>
#include <utility>

#include "class/class_store.h"

namespace tivelka {
namespace {

// Whether an idle connection still stands: reads whatever the server sent meanwhile
// without waiting, which is how a connection the server closed is noticed. A server
// that ends a connection (shutting down, restarting) says why before it closes it,
// and one read takes only those words: the second finds the end behind them.
bool stillStanding(PGconn* connection) {
  for (int read = 0; read < 2; ++read)
    if (PQstatus(connection) != CONNECTION_OK || PQconsumeInput(connection) == 0) return false;
  return PQstatus(connection) == CONNECTION_OK && PQtransactionStatus(connection) == PQTRANS_IDLE;
}

}  // namespace

std::string postgresMessage(const char* message) {
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

PostgresConnection::~PostgresConnection() { PQfinish(connection_); }

const char* PostgresConnection::prepared(const std::string& sql, std::string& error) {
  auto found = names_.find(sql);
  if (found != names_.end()) return found->second.c_str();
  std::string name = "s" + std::to_string(names_.size() + 1);
  PGresult* result = PQprepare(connection_, name.c_str(), sql.c_str(), 0, nullptr);
  bool made = PQresultStatus(result) == PGRES_COMMAND_OK;
  if (!made) error = result ? PQresultErrorMessage(result) : PQerrorMessage(connection_);
  PQclear(result);
  if (!made) return nullptr;
  return names_.emplace(sql, std::move(name)).first->second.c_str();
}

PostgresPool::PostgresPool(std::string connection, std::size_t size)
    : connection_(std::move(connection)), size_(size < 1 ? 1 : size) {
  idle_.push_back(open());
  open_ = 1;
}

PostgresPool::~PostgresPool() = default;

std::unique_ptr<PostgresConnection> PostgresPool::open() {
  PGconn* connection = PQconnectdb(connection_.c_str());
  if (PQstatus(connection) != CONNECTION_OK) {
    std::string message = connection ? postgresMessage(PQerrorMessage(connection)) : "нет памяти";
    PQfinish(connection);
    throw StoreError("нет связи с базой PostgreSQL: " + message, StoreFault::unreachable);
  }
  // Texts go in and come out as UTF-8 whatever the database's own encoding.
  PQsetClientEncoding(connection, "UTF8");
  // What the database says beside its answers (a connection it is ending, a table
  // already there) is not for the terminal: a failure comes back as StoreError.
  PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
  // A hand-in is acknowledged once its commit is on disk: a database set not to wait
  // for that is made to wait on this connection (a stronger setting is kept).
  PGresult* setting = PQexec(connection, "SHOW synchronous_commit");
  bool waits = PQresultStatus(setting) == PGRES_TUPLES_OK && PQntuples(setting) == 1 &&
               std::string_view(PQgetvalue(setting, 0, 0)) != "off";
  PQclear(setting);
  if (!waits) PQclear(PQexec(connection, "SET synchronous_commit = on"));
  return std::make_unique<PostgresConnection>(connection);
}

PostgresPool::Lease PostgresPool::lease() {
  std::unique_lock lock(mutex_);
  for (;;) {
    returned_.wait(lock, [&] { return !idle_.empty() || open_ < size_; });
    if (idle_.empty()) break;
    std::unique_ptr<PostgresConnection> connection = std::move(idle_.back());
    idle_.pop_back();
    if (stillStanding(connection->get())) return Lease(*this, std::move(connection));
    connection.reset();
    --open_;
  }
  ++open_;  // this thread's, while it opens it
  lock.unlock();
  try {
    return Lease(*this, open());
  } catch (...) {
    lock.lock();
    --open_;
    returned_.notify_one();
    throw;
  }
}

void PostgresPool::giveBack(std::unique_ptr<PostgresConnection> connection) {
  PGconn* c = connection->get();
  bool usable = PQstatus(c) == CONNECTION_OK && PQtransactionStatus(c) == PQTRANS_IDLE;
  if (!usable) connection.reset();
  {
    std::lock_guard lock(mutex_);
    if (usable)
      idle_.push_back(std::move(connection));
    else
      --open_;
  }
  returned_.notify_one();
}

PostgresPool::Lease::~Lease() {
  if (connection_) pool_->giveBack(std::move(connection_));
}

PostgresPool::Lease::Lease(Lease&& other) noexcept
    : pool_(other.pool_), connection_(std::move(other.connection_)) {}

}  // namespace tivelka

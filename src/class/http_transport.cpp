#include "class/http_transport.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/wall_clock.h"

namespace tivelka {
namespace {

constexpr int64_t kNoDeadline = INT64_MAX;
// How often an idle kept-alive connection looks whether the server is stopping.
constexpr int kStopCheckMilliseconds = 200;
// How long a kept-alive connection has been idle at least before its thread goes to
// a connection that waits for one.
constexpr int64_t kGraceBeforeYieldMilliseconds = 20;

constexpr std::string_view kRefusalText =
    "Сервер занят: слишком много соединений. Повторите через несколько секунд.\n";

const std::string& refusal() {
  static const std::string answer =
      "HTTP/1.1 503 Service Unavailable\r\n"
      "Content-Type: text/plain; charset=utf-8\r\n"
      "Retry-After: 5\r\n"
      "Connection: close\r\n"
      "Content-Length: " + std::to_string(kRefusalText.size()) + "\r\n\r\n" +
      std::string(kRefusalText);
  return answer;
}

// A connection beyond the cap is being refused (on the accepting thread).
thread_local bool refusing = false;

void closeSocket(socket_t sock) {
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
}

// A socket read and written within per-call timeouts and a moving deadline.
class DeadlineStream final : public httplib::Stream {
 public:
  DeadlineStream(socket_t sock, const ConnectionLimits& limits) : sock_(sock), limits_(limits) {}

  void setDeadline(int64_t deadline) { deadline_ = deadline; }

  // Waits up to `seconds` for the next request to start; false when none does, the
  // server stops meanwhile, or `turns` (when given) hands this connection's thread to
  // one that waits for it.
  bool nextRequestArrives(int seconds, const httplib::Server& server, ThreadTurns* turns) {
    if (bufferStart_ < bufferEnd_) return true;
    std::optional<ThreadTurns::Wait> wait;
    bool asked = turns && wait.emplace(*turns).yieldAtOnce();
    int64_t start = steadyMilliseconds();
    int64_t until = start + int64_t{seconds} * 1000;
    for (int64_t now = start; now < until && server.is_running(); now = steadyMilliseconds()) {
      // Asked for, the thread still waits out a client that sends its next request
      // right after an answer, rather than close the connection under it.
      int64_t end = asked ? std::min(until, start + kGraceBeforeYieldMilliseconds) : until;
      if (now >= end) return false;
      int slice = static_cast<int>(std::min<int64_t>(end - now, kStopCheckMilliseconds));
      pollfd entries[2] = {{sock_, POLLIN, 0}, {wait && !asked ? wait->descriptor() : -1, POLLIN, 0}};
      int ready;
      do {
        ready = ::poll(entries, 2, slice);
      } while (ready < 0 && errno == EINTR);
      // A request that came is served even when the thread was asked for meanwhile:
      // its answer then ends the connection, since a connection waits.
      if (ready < 0 || (entries[0].revents & (POLLERR | POLLNVAL))) return false;
      if (entries[0].revents) return true;
      if (entries[1].revents) asked = true;
    }
    return false;
  }

  bool is_readable() const override { return true; }
  bool is_writable() const override { return true; }

  ssize_t read(char* ptr, size_t size) override {
    if (bufferStart_ == bufferEnd_) {
      if (waitFor(POLLIN, timeoutMilliseconds(limits_.readTimeoutSeconds)) <= 0) return -1;
      ssize_t got;
      do {
        got = ::recv(sock_, buffer_, sizeof buffer_, 0);
      } while (got < 0 && errno == EINTR);
      if (got <= 0) return got;
      bufferStart_ = 0;
      bufferEnd_ = static_cast<std::size_t>(got);
    }
    std::size_t taken = std::min(size, bufferEnd_ - bufferStart_);
    std::copy(buffer_ + bufferStart_, buffer_ + bufferStart_ + taken, ptr);
    bufferStart_ += taken;
    return static_cast<ssize_t>(taken);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (waitFor(POLLOUT, timeoutMilliseconds(limits_.writeTimeoutSeconds)) <= 0) return -1;
    ssize_t sent;
    do {
      sent = ::send(sock_, ptr, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    address(::getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    address(::getsockname, ip, port);
  }
  socket_t socket() const override { return sock_; }

 private:
  // Milliseconds a wait may take: the call's timeout, cut short by the deadline.
  int timeoutMilliseconds(int seconds) const {
    int64_t timeout = int64_t{seconds} * 1000;
    if (deadline_ != kNoDeadline) timeout = std::min(timeout, deadline_ - steadyMilliseconds());
    return static_cast<int>(std::max<int64_t>(timeout, 0));
  }

  // >0 ready, 0 timed out, <0 failed.
  int waitFor(short events, int milliseconds) const {
    pollfd entry{sock_, events, 0};
    int ready;
    do {
      ready = ::poll(&entry, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
    if (ready > 0 && (entry.revents & (POLLERR | POLLNVAL))) return -1;
    return ready;
  }

  template <class Query>
  void address(Query query, std::string& ip, int& port) const {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (query(sock_, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return;
    char host[NI_MAXHOST] = "";
    char service[NI_MAXSERV] = "";
    if (getnameinfo(reinterpret_cast<sockaddr*>(&storage), length, host, sizeof host, service,
                    sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
      ip = host;
      port = std::atoi(service);
    }
  }

  socket_t sock_;
  const ConnectionLimits& limits_;
  int64_t deadline_ = kNoDeadline;
  char buffer_[4096];
  std::size_t bufferStart_ = 0;
  std::size_t bufferEnd_ = 0;
};

thread_local DeadlineStream* currentStream = nullptr;
thread_local const ConnectionLimits* currentLimits = nullptr;
thread_local bool closing = false;

// The library's fixed pool, with a count of the connections it holds: one over the
// cap is refused on the accepting thread, and one that finds every thread taken asks
// (`turns`, when given) for an idle connection's.
class CappedQueue final : public httplib::TaskQueue {
 public:
  CappedQueue(unsigned threads, std::size_t cap, std::atomic<std::size_t>& open, ThreadTurns* turns)
      : pool_(threads), threads_(threads), cap_(cap), open_(open), turns_(turns) {}
  void enqueue(std::function<void()> job) override {
    if (open_.load() >= cap_) {
      refusing = true;
      job();
      refusing = false;
      return;
    }
    if (++open_ > threads_ && turns_) turns_->ask();
    pool_.enqueue(std::move(job));
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  httplib::ThreadPool pool_;
  std::size_t threads_;
  std::size_t cap_;
  std::atomic<std::size_t>& open_;
  ThreadTurns* turns_;
};

}  // namespace

ThreadTurns::ThreadTurns(unsigned threads, const std::atomic<std::size_t>& open)
    : threads_(threads), open_(open) {}

void ThreadTurns::ask() {
  std::lock_guard lock(mutex_);
  if (waiting_.empty()) return;  // the next thread to wait, or to answer, gives way
  Wait* longest = waiting_.front();
  waiting_.erase(waiting_.begin());
  longest->asked_ = true;
  uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(longest->descriptor_, &one, sizeof one);
}

namespace {

// The calling thread's descriptor to be woken by, made once.
int threadWakeDescriptor() {
  thread_local struct Owned {
    int descriptor = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~Owned() {
      if (descriptor >= 0) ::close(descriptor);
    }
  } owned;
  return owned.descriptor;
}

}  // namespace

ThreadTurns::Wait::Wait(ThreadTurns& turns) : turns_(turns), descriptor_(threadWakeDescriptor()) {
  std::lock_guard lock(turns_.mutex_);
  // Under the lock, so that a connection counted before is seen here, and one
  // counted after finds this thread waiting.
  yieldAtOnce_ = descriptor_ < 0 || turns_.open_.load() > turns_.threads_;
  if (!yieldAtOnce_) turns_.waiting_.push_back(this);
}

ThreadTurns::Wait::~Wait() {
  std::lock_guard lock(turns_.mutex_);
  if (asked_) {
    uint64_t count = 0;
    [[maybe_unused]] ssize_t got = ::read(descriptor_, &count, sizeof count);
  } else if (!yieldAtOnce_) {
    turns_.waiting_.erase(std::find(turns_.waiting_.begin(), turns_.waiting_.end(), this));
  }
}

void applyConnectionLimits(httplib::Server& server, const ConnectionLimits& limits,
                           std::atomic<std::size_t>& openConnections, ThreadTurns* turns) {
  server.set_read_timeout(limits.readTimeoutSeconds, 0);
  server.set_write_timeout(limits.writeTimeoutSeconds, 0);
  server.set_keep_alive_timeout(limits.keepAliveSeconds);
  server.set_keep_alive_max_count(limits.keepAliveRequests);
  server.set_idle_interval(0, 0);  // the accepting thread sleeps in accept
  // The library's default shares the port (SO_REUSEPORT): a second server started on
  // it by mistake would take every other connection, and its own database with them.
  // Only a port left waiting after a stop is reused.
  server.set_socket_options([](socket_t sock) {
    int on = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  });
  server.new_task_queue = [threads = limits.threads, cap = limits.openConnections,
                           &openConnections, turns] {
    return new CappedQueue(threads, cap, openConnections, turns);
  };
}

DeadlineServer::DeadlineServer(const ConnectionLimits& limits)
    : limits_(limits), turns_(limits.threads, open_) {
  applyConnectionLimits(*this, limits_, open_, &turns_);
}

void DeadlineServer::widenBacklog() {
  // listen() again on a listening socket sets its queue's length anew.
  socket_t sock = svr_sock_;
  if (sock != INVALID_SOCKET) ::listen(sock, limits_.listenBacklog);
}

bool DeadlineServer::process_and_close_socket(socket_t sock) {
  if (refusing) {
    ::send(sock, refusal().data(), refusal().size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    closeSocket(sock);
    return false;
  }
  // An answer's header and body go out as they are written, not held back for a
  // reply that the client's delayed acknowledgement keeps waiting.
  int on = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  DeadlineStream stream(sock, limits_);
  currentStream = &stream;
  closing = false;
  currentLimits = &limits_;
  bool served = true;
  for (std::size_t left = limits_.keepAliveRequests; left > 0; --left) {
    // The first request gets the keep-alive wait too, for a client that connects
    // before it has anything to send.
    bool first = left == limits_.keepAliveRequests;
    if (!stream.nextRequestArrives(limits_.keepAliveSeconds, *this, first ? nullptr : &turns_)) break;
    stream.setDeadline(steadyMilliseconds() + int64_t{limits_.requestSeconds} * 1000);
    bool closed = false;
    // While other connections wait for a thread, this one ends with its answer rather
    // than hold its thread through a wait for its next request.
    bool othersWait = open_.load() > limits_.threads;
    served = process_request(stream, left == 1 || othersWait, closed, nullptr);
    if (!served || closed || closing) break;
  }
  currentStream = nullptr;
  currentLimits = nullptr;
  closeSocket(sock);
  --open_;
  return served;
}

void requestRead() {
  if (currentStream) currentStream->setDeadline(kNoDeadline);
}

void closeAfterAnswer() { closing = true; }

void answerStarts() {
  if (currentStream && currentLimits)
    currentStream->setDeadline(steadyMilliseconds() + int64_t{currentLimits->answerSeconds} * 1000);
}

}  // namespace tivelka

#pragma once
// The class server's connections, with limits set on purpose around the HTTP
// library (cpp-httplib), which parses every request and writes every answer:
//
//   a fixed pool of threads serves the connections, one at a time each;
//   at most `openConnections` connections are open at once (served or waiting for a
//     thread); one over that is answered 503 at once and closed, so that a flood
//     holds no memory and no thread;
//   each read and each write waits at most its timeout, and a whole request, its
//     headers and its body, must arrive within `requestSeconds` of its first byte
//     (or of the previous answer), so that a client sending a byte now and then
//     cannot hold a thread; the answer must leave within `answerSeconds`;
//   an idle kept-alive connection ends after `keepAliveSeconds`, and a connection
//     serves at most `keepAliveRequests` requests; while more connections are open
//     than there are threads, each ends with its answer (saying so), and one that
//     comes while every thread is taken ends a kept-alive connection idle for its
//     next request (after a short grace), so that the threads go from client to client in turn rather
//     than wait on clients that keep their connections for later.
//
// The library's own connection loop keeps no such deadline, so the plain-HTTP
// server runs the library's request processing over a stream of its own
// (`DeadlineStream`): the one place where the class server calls the socket
// functions itself. Under TLS the library's own loop and timeouts serve.

#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tivelka {

struct ConnectionLimits {
  unsigned threads = 32;
  std::size_t openConnections = 512;
  int readTimeoutSeconds = 10;
  int writeTimeoutSeconds = 10;
  int requestSeconds = 30;
  int answerSeconds = 60;
  int keepAliveSeconds = 5;
  std::size_t keepAliveRequests = 100;
  // The listening socket's queue of connections not yet accepted.
  int listenBacklog = 512;
};

// The threads waiting on kept-alive connections for their next requests, for the
// connections that find every thread taken: each such connection asks the thread
// that has waited longest to end its connection and take it instead.
class ThreadTurns {
 public:
  ThreadTurns(unsigned threads, const std::atomic<std::size_t>& openConnections);
  ThreadTurns(const ThreadTurns&) = delete;
  ThreadTurns& operator=(const ThreadTurns&) = delete;

  void ask();

  // The calling thread waiting on its connection while this lives.
  class Wait {
   public:
    explicit Wait(ThreadTurns& turns);
    ~Wait();
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;
    // True when a connection already waits for a thread: end this one soon.
    bool yieldAtOnce() const { return yieldAtOnce_; }
    // Readable once this thread is asked for.
    int descriptor() const { return descriptor_; }

   private:
    ThreadTurns& turns_;
    int descriptor_;
    bool asked_ = false;
    bool yieldAtOnce_ = false;
    friend class ThreadTurns;
  };

 private:
  std::size_t threads_;
  const std::atomic<std::size_t>& open_;
  std::mutex mutex_;
  std::vector<Wait*> waiting_;  // the longest waiting first
};

// Sets the library's own limits (threads, timeouts, keep-alive) on a server, with a
// task queue that refuses connections over the cap (and asks `turns`, when given,
// for threads).
void applyConnectionLimits(httplib::Server& server, const ConnectionLimits& limits,
                           std::atomic<std::size_t>& openConnections, ThreadTurns* turns = nullptr);

// The plain-HTTP server with the deadlines above.
class DeadlineServer final : public httplib::Server {
 public:
  explicit DeadlineServer(const ConnectionLimits& limits);
  std::atomic<std::size_t>& openConnections() { return open_; }
  // Widens the listening socket's queue to the limit's (after binding).
  void widenBacklog();

 private:
  bool process_and_close_socket(socket_t sock) override;

  ConnectionLimits limits_;
  std::atomic<std::size_t> open_{0};
  ThreadTurns turns_;
};

// Called by the handlers: the request has been read, so its deadline gives way to
// the handler's own work (grading may take its bounds); `answerStarts` then gives the
// answer its deadline. No-ops outside a DeadlineServer's connection.
void requestRead();
void answerStarts();
// The connection ends after this answer: its request's body was left unread.
void closeAfterAnswer();

}  // namespace tivelka

#pragma once
// A program running on its own pseudo-terminal, for the tests that drive the
// terminal session from outside: keys typed, signals sent, output read, on clock
// deadlines.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "platform/terminal/terminal_modes.h"

namespace tivelka::test {

// Only the device attributes, as a multiplexer that knows no mode queries answers.
inline constexpr std::string_view kAttributesOnly = "\x1b[?1;2c";

using Clock = std::chrono::steady_clock;
// How long anything the tests wait for may take on a busy machine.
inline constexpr Clock::duration kPatience = std::chrono::seconds(30);

// A program running on its own pseudo-terminal, driven from the other end. As a
// job-control shell would, a session leader on the pty starts the program in its own
// foreground process group, reports when it stops, and exits with its status
// (128 + the signal when a signal ended it).
class PtyChild {
 public:
  explicit PtyChild(const std::function<int()>& body, int columns = 80, int rows = 25) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    int slave = -1;
    int report[2];
    if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0 || ::pipe(report) != 0) return;
    ::tcgetattr(master_, &original_);
    shell_ = ::fork();
    if (shell_ == 0) {
      ::close(master_);
      ::close(report[0]);
      ::login_tty(slave);
      runShell(body, report[1]);
    }
    ::close(slave);
    ::close(report[1]);
    report_ = report[0];
    pollfd readable{report_, POLLIN, 0};
    if (::poll(&readable, 1, kPatienceMs) <= 0 ||
        ::read(report_, &program_, sizeof program_) != static_cast<ssize_t>(sizeof program_))
      program_ = -1;
  }
  ~PtyChild() {
    if (program_ > 0 && !exited_) ::kill(program_, SIGKILL);
    if (shell_ > 0 && !exited_) ::waitpid(shell_, nullptr, 0);
    if (master_ >= 0) ::close(master_);
    if (report_ >= 0) ::close(report_);
  }

  bool started() const { return program_ > 0; }
  pid_t pid() const { return program_; }

  // Reads output until it holds `marker` after position `from`; false on a timeout.
  bool readUntil(std::string_view marker, std::size_t from = 0) {
    return pumpUntil([&] { return output_.find(marker, from) != std::string::npos; });
  }
  void type(std::string_view bytes) {
    [[maybe_unused]] ssize_t written = ::write(master_, bytes.data(), bytes.size());
  }
  void resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }
  void signal(int number) { ::kill(program_, number); }
  // From now on the program's output is left unread, as a stalled connection would.
  void stopReading() { reading_ = false; }
  // The terminal's mode queries are left for the test to answer; by default they get
  // the answer of a terminal that knows none of the modes, at once.
  void answerNothing() { answerQueries_ = false; }

  // Reads output until the program stops; false on a timeout.
  bool waitUntilStopped() {
    if (!pumpUntil([&] { return stops_ > 0; })) return false;
    --stops_;
    return true;
  }
  // Reads output until the program ends, then all it left until the pty hangs up;
  // its status as a shell reports it, or -1 on a timeout.
  int waitForExit() {
    if (!pumpUntil([&] { return shellEnded_; })) return -1;
    int status = 0;
    if (::waitpid(shell_, &status, 0) != shell_) return -1;
    exited_ = true;
    reading_ = true;
    if (!pumpUntil([&] { return hungUp_; })) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& output() const { return output_; }
  // The pty's settings now, against those before the program started.
  bool settingsRestored() const {
    termios now{};
    ::tcgetattr(master_, &now);
    return now.c_iflag == original_.c_iflag && now.c_oflag == original_.c_oflag &&
           now.c_lflag == original_.c_lflag && now.c_cflag == original_.c_cflag;
  }

 private:
  static constexpr int kPatienceMs =
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(kPatience).count());

  [[noreturn]] static void runShell(const std::function<int()>& body, int report) {
    pid_t program = ::fork();
    if (program == 0) {
      ::close(report);
      ::setpgid(0, 0);
      while (::tcgetpgrp(0) != ::getpgrp()) ::usleep(1000);
      rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::setenv("TERM", "xterm-256color", 1);
      ::_exit(body());
    }
    ::setpgid(program, program);
    ::tcsetpgrp(0, program);
    [[maybe_unused]] ssize_t written = ::write(report, &program, sizeof program);
    for (;;) {
      int status = 0;
      if (::waitpid(program, &status, WUNTRACED) < 0) ::_exit(99);
      if (WIFSTOPPED(status)) {
        written = ::write(report, "S", 1);
        continue;
      }
      ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
  }

  // Takes in output and the shell's reports until `done` holds or the patience runs
  // out. A hung-up pty or an ended report pipe is watched no more, so that their
  // endless readiness does not cut the wait short.
  bool pumpUntil(const std::function<bool()>& done) {
    const Clock::time_point deadline = Clock::now() + kPatience;
    while (!done()) {
      Clock::time_point now = Clock::now();
      if (now >= deadline) return false;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
      pollfd watched[2] = {{reading_ && !hungUp_ ? master_ : -1, POLLIN, 0},
                           {shellEnded_ ? -1 : report_, POLLIN, 0}};
      if (::poll(watched, 2, static_cast<int>(left)) <= 0) continue;
      if (watched[0].revents != 0) readOnce();
      if (answerQueries_ && output_.find(modeQueries()) != std::string::npos) {
        type(kAttributesOnly);
        answerQueries_ = false;
      }
      if (watched[1].revents != 0) readReportByte();
    }
    return true;
  }
  bool readOnce() {
    char bytes[4096];
    ssize_t count = ::read(master_, bytes, sizeof bytes);
    if (count <= 0) {
      if (count == 0 || errno != EINTR) hungUp_ = true;
      return false;
    }
    output_.append(bytes, static_cast<std::size_t>(count));
    return true;
  }
  void readReportByte() {
    char byte = 0;
    ssize_t count = ::read(report_, &byte, 1);
    if (count == 1 && byte == 'S') ++stops_;
    if (count == 0) shellEnded_ = true;
  }

  int master_ = -1;
  int report_ = -1;
  pid_t shell_ = -1;
  pid_t program_ = -1;
  bool exited_ = false;
  bool reading_ = true;
  bool answerQueries_ = true;
  bool hungUp_ = false;
  bool shellEnded_ = false;
  int stops_ = 0;
  termios original_{};
  std::string output_;
};

}  // namespace tivelka::test

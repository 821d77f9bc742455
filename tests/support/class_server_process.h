#pragma once
// A class server as its own process: the built program's "tivelka class serve" on
// 127.0.0.1 on a free port over a database (--db as the command takes it), started and waited for on a clock
// deadline, killed with SIGKILL or stopped as the service manager stops it, and its
// processor time read. Beside it, a class made straight in a store for a load: a
// teacher, pupils signed in (a session each, without the personal codes' hashing),
// and tasks opened. The kill test and the class server's benchmark share both.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "class/class_secrets.h"
#include "class/class_site.h"
#include "class/class_store.h"

extern char** environ;

namespace tivelka::test {

class ClassServerProcess {
 public:
  ClassServerProcess(std::string binary, std::string database, std::string log)
      : binary_(std::move(binary)), database_(std::move(database)), log_(std::move(log)) {}
  ~ClassServerProcess() { kill(); }
  ClassServerProcess(const ClassServerProcess&) = delete;
  ClassServerProcess& operator=(const ClassServerProcess&) = delete;

  // Starts the server and waits until it says which port it listens on; false when
  // it does not within `patience` (it is then killed). Its requests' log is appended
  // to the log file.
  bool start(std::chrono::milliseconds patience = std::chrono::seconds(30)) {
    kill();
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::vector<std::string> words = {binary_, "class", "serve", "--db", database_,
                                      "--listen", "127.0.0.1:0"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    bool spawned = posix_spawn(&pid_, binary_.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    output_ = ends[0];
    if (!spawned) {
      pid_ = 0;
      return false;
    }
    port_ = 0;
    std::string printed;
    auto until = std::chrono::steady_clock::now() + patience;
    std::regex listening("слушает 127\\.0\\.0\\.1:([0-9]+)");
    for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
      pollfd readable{output_, POLLIN, 0};
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count());
      if (::poll(&readable, 1, left) <= 0) continue;
      char buffer[512];
      ssize_t got = ::read(output_, buffer, sizeof buffer);
      if (got <= 0) break;  // it ended
      printed.append(buffer, static_cast<std::size_t>(got));
      std::smatch port;
      if (std::regex_search(printed, port, listening)) {
        port_ = std::stoi(port[1]);
        return true;
      }
    }
    kill();
    return false;
  }

  bool running() const { return pid_ > 0; }
  // Whether it has ended by itself since it was started (it is then done with).
  bool ended() {
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = 0;
    ::close(output_);
    output_ = -1;
    return true;
  }
  pid_t pid() const { return pid_; }
  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // SIGKILL, wherever the server is; true when that is what ended it.
  bool kill() { return end(SIGKILL); }
  // SIGTERM, as the service manager stops it; true when it then exited with 0.
  bool stop() { return end(SIGTERM); }

  // The processor time the server's threads have used so far, in seconds, to the
  // nanosecond (the first field of each thread's schedstat); -1 when it cannot be read.
  double processorSeconds() const {
    std::error_code error;
    std::filesystem::directory_iterator threads("/proc/" + std::to_string(pid_) + "/task", error);
    if (error) return -1;
    double nanoseconds = 0;
    for (const std::filesystem::directory_entry& thread : threads) {
      std::ifstream schedstat(thread.path() / "schedstat");
      double onProcessor = 0;
      if (schedstat >> onProcessor) nanoseconds += onProcessor;
    }
    return nanoseconds / 1e9;
  }

 private:
  bool end(int signal) {
    if (pid_ <= 0) return false;
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
    ::close(output_);
    output_ = -1;
    return signal == SIGKILL ? WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL
                             : WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string binary_;
  std::string database_;
  std::string log_;
  pid_t pid_ = 0;
  int output_ = -1;
  int port_ = 0;
};

// A session started straight in the store, as the cookie of its kind carries it.
inline std::string sessionCookie(ClassStore& store, SessionKind kind, RowId subject) {
  std::string token = newSessionToken();
  store.addSession(tokenHash(token), {kind, subject, INT64_MAX / 2});
  return std::string(kind == SessionKind::pupil ? kPupilCookie : kTeacherCookie) + "=" + token;
}

// A class made in the store for a load: the pupils' sessions as their cookies carry
// them, and the tasks, all open.
struct LoadedClass {
  RowId teacher = 0;
  RowId schoolClass = 0;
  std::vector<RowId> pupils;
  std::vector<std::string> pupilCookies;  // "tivelka_pupil=TOKEN", in the pupils' order
  std::vector<RowId> tasks;
};

// `pupils` pupils (named "Ученик N", their code hashes distinct placeholders: none
// signs in) and `tasks` copies of the task file; the teacher's name is `teacher`,
// made unless it is there. Needs startSecrets().
inline LoadedClass loadedClass(ClassStore& store, const std::string& teacher,
                               const std::string& className, std::size_t pupils,
                               const std::string& taskFile, std::size_t tasks) {
  LoadedClass made;
  std::optional<TeacherRecord> existing = store.teacherByName(teacher);
  made.teacher = existing ? existing->id : *store.addTeacher(teacher, "not a hash: nobody signs in", 1);
  std::string code = newClassCode();
  while (store.classByCode(code)) code = newClassCode();
  made.schoolClass = *store.addClass(made.teacher, className, code, newCodeSalt(), 1);
  std::vector<PupilDraft> drafts;
  for (std::size_t i = 0; i < pupils; ++i)
    drafts.push_back({"Ученик " + std::to_string(i + 1), className + "/" + std::to_string(i)});
  made.pupils = *store.addPupils(made.schoolClass, drafts);
  for (RowId pupil : made.pupils) made.pupilCookies.push_back(sessionCookie(store, SessionKind::pupil, pupil));
  for (std::size_t i = 0; i < tasks; ++i) {
    RowId task =
        store.addTask(made.schoolClass, "Задание " + std::to_string(i + 1), Scoring::best, taskFile, 1);
    store.setTaskTimes(task, 1, std::nullopt);
    made.tasks.push_back(task);
  }
  return made;
}

}  // namespace tivelka::test

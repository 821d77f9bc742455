// The class server as a school runs it: the built program's "tivelka class serve" on
// 127.0.0.1 over an SQLite database in the temporary folder, or over the PostgreSQL
// database that TIVELKA_BENCH_POSTGRES names (a postgresql:// address of an empty
// database), and clients in this process. Measured: hand-ins graded on 10 cases, kept on disk and answered, with 300
// pupils (ten classes of 30) handing in at once, each as soon as its last answer came
// back, over kept-alive connections as a browser holds them or a connection each;
// the gradebook page of a class of 40 pupils and 20 tasks and of a year of 1,000
// pupils in one table, every cell handed in; and the processor time of the server
// standing idle after the load.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../tests/support/class_server_process.h"
#include "class_bench_shared.h"
#include "batch/grade_task.h"
#include "class/class_grading.h"
#include "class/postgres_store.h"
#include "class/sqlite_store.h"

namespace tivelka {
namespace {

using test::ClassServerProcess;
using test::LoadedClass;
using SteadyClock = std::chrono::steady_clock;

using bench::handInJson;
using bench::percentile;
using bench::tenCaseTask;

constexpr std::size_t kClasses = 10;
constexpr std::size_t kPupilsPerLoadClass = 30;
constexpr auto kLoadSeconds = std::chrono::seconds(5);

// The PostgreSQL database to measure on, or nothing for SQLite.
const char* benchPostgres() {
  const char* address = std::getenv("TIVELKA_BENCH_POSTGRES");
  return address && *address ? address : nullptr;
}

// The database, its classes and the server over it, made once for every benchmark here.
class ServedSchool {
 public:
  ServedSchool()
      : root_(std::filesystem::temp_directory_path() /
              ("tivelka_class_bench_" + std::to_string(::getpid()))),
        server_(TIVELKA_BINARY, benchPostgres() ? benchPostgres() : "sqlite:" + (root_ / "class.db").string(),
                (root_ / "server.log").string()) {
    std::filesystem::create_directories(root_);
    if (!startSecrets()) return;
    std::unique_ptr<ClassStore> opened;
    if (benchPostgres())
      opened = std::make_unique<PostgresStore>(benchPostgres());
    else
      opened = std::make_unique<SqliteStore>((root_ / "class.db").string());
    ClassStore& store = *opened;
    std::string task = tenCaseTask();
    for (std::size_t i = 0; i < kClasses; ++i)
      loadClasses_.push_back(
          test::loadedClass(store, "Учитель", "Класс " + std::to_string(i + 1), kPupilsPerLoadClass, task, 1));
    smallClass_ = handedInClass(store, "40 учеников", 40, 20);
    year_ = handedInClass(store, "Параллель", 1000, 20);
    teacherCookie_ = test::sessionCookie(store, SessionKind::teacher, year_.teacher);
    started_ = server_.start();
  }
  ~ServedSchool() {
    server_.stop();
    std::filesystem::remove_all(root_);
  }

  bool started() const { return started_; }
  const ClassServerProcess& server() const { return server_; }
  const std::vector<LoadedClass>& loadClasses() const { return loadClasses_; }
  const LoadedClass& smallClass() const { return smallClass_; }
  const LoadedClass& year() const { return year_; }
  const std::string& teacherCookie() const { return teacherCookie_; }

 private:
  // A class where every pupil has handed in every task once, graded as the server
  // grades, half of them right.
  static LoadedClass handedInClass(ClassStore& store, const std::string& name, std::size_t pupils,
                                   std::size_t tasks) {
    std::string file = tenCaseTask();
    LoadedClass made = test::loadedClass(store, "Учитель", name, pupils, file, tasks);
    std::shared_ptr<const GradeTask> graded =
        std::make_shared<const GradeTask>(*parseGradeTask(file, "task.toml").task);
    std::string right = "ENT\n        LDA (A)\n        ADD (B)\n        IPRT\n        IN\n        IPRT\n"
                        "        HLT\n        DS 25\nA:      DW 0\nB:      DW 0\n";
    std::string wrong = "ENT\n        HLT\n";
    HandedProgram programs[2] = {*sourceOfText(right).program, *sourceOfText(wrong).program};
    GradingRecord gradings[2];
    for (RowId task : made.tasks) {
      TaskVersionRecord version = *store.taskVersion(store.task(task)->latestVersionId);
      for (int i = 0; i < 2; ++i) gradings[i] = gradeHandIn(*graded, version, programs[i], 2);
      for (std::size_t pupil = 0; pupil < made.pupils.size(); ++pupil) {
        const HandedProgram& program = programs[pupil % 2];
        store.recordHandIn(made.pupils[pupil], task, program.kind, program.bytes, 2, gradings[pupil % 2]);
      }
    }
    return made;
  }

  std::filesystem::path root_;
  ClassServerProcess server_;
  std::vector<LoadedClass> loadClasses_;
  LoadedClass smallClass_, year_;
  std::string teacherCookie_;
  bool started_ = false;
};

ServedSchool& school() {
  static ServedSchool school;
  return school;
}

// 300 pupils handing in for five seconds. range(0): 1, one kept-alive connection a
// pupil, as a browser keeps it; 0, a new connection for each hand-in. range(1): the
// hand-ins a second the pupils offer between them, each pupil at its own even pace
// and an answer's time counted from when its hand-in was due (so that one held up
// delays the next ones' count too); 0, each pupil's next as soon as its last is
// answered, which shows the most the server takes.
void classServerHandInsOf300Pupils(benchmark::State& state) {
  ServedSchool& served = school();
  if (!served.started()) {
    state.SkipWithError("the server did not start");
    return;
  }
  bool keepAlive = state.range(0) == 1;
  std::size_t pupilCount = kClasses * kPupilsPerLoadClass;
  std::optional<std::chrono::nanoseconds> pace;
  if (state.range(1) > 0) pace = std::chrono::nanoseconds(std::chrono::seconds(1)) * pupilCount / state.range(1);
  std::vector<std::vector<double>> answerMs(pupilCount);
  std::atomic<std::size_t> refused{0}, failed{0};
  double seconds = 0, serverSeconds = served.server().processorSeconds();
  for (auto _ : state) {
    std::atomic<bool> go{false};
    SteadyClock::time_point start, end;
    std::vector<std::thread> pupils;
    for (std::size_t c = 0; c < kClasses; ++c) {
      const LoadedClass& made = served.loadClasses()[c];
      std::string path = "/api/class/tasks/" + std::to_string(made.tasks[0]) + "/hand-in";
      for (std::size_t p = 0; p < kPupilsPerLoadClass; ++p) {
        std::size_t pupil = c * kPupilsPerLoadClass + p;
        httplib::Headers headers = {{"Cookie", made.pupilCookies[p]}, {"Origin", served.server().origin()}};
        pupils.emplace_back([&, path, headers, pupil] {
          httplib::Client client("127.0.0.1", served.server().port());
          client.set_keep_alive(keepAlive);
          client.set_tcp_nodelay(true);
          client.set_read_timeout(60, 0);
          std::string body = handInJson(pupil);
          while (!go) std::this_thread::yield();
          SteadyClock::time_point due = start;
          if (pace) due += *pace * pupil / pupilCount;
          while (due < end) {
            if (pace) std::this_thread::sleep_until(due);
            if (!pace) due = SteadyClock::now();
            httplib::Result result = client.Post(path, headers, body, "application/json");
            if (!result) {
              ++failed;
            } else if (result->status != 200) {
              ++refused;
            } else {
              answerMs[pupil].push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - due).count());
            }
            if (pace) due += *pace;
            else due = SteadyClock::now();
          }
        });
      }
    }
    start = SteadyClock::now();
    end = start + kLoadSeconds;
    go = true;
    for (std::thread& pupil : pupils) pupil.join();
    seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  }
  serverSeconds = served.server().processorSeconds() - serverSeconds;
  std::vector<double> all;
  for (const std::vector<double>& one : answerMs) all.insert(all.end(), one.begin(), one.end());
  std::sort(all.begin(), all.end());
  state.counters["handIns_per_s"] = double(all.size()) / seconds;
  state.counters["p50_ms"] = percentile(all, 0.50);
  state.counters["p99_ms"] = percentile(all, 0.99);
  state.counters["max_ms"] = all.empty() ? 0 : all.back();
  state.counters["server_cpu_ms_each"] = all.empty() ? 0 : 1000 * serverSeconds / double(all.size());
  state.counters["refused"] = double(refused);
  state.counters["failed"] = double(failed);
}
BENCHMARK(classServerHandInsOf300Pupils)
    ->ArgNames({"keepAlive", "offeredPerSecond"})
    ->ArgsProduct({{1, 0}, {0, 1000}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The teacher's page of a class with its gradebook, over one kept-alive connection.
void classServerGradebookPage(benchmark::State& state, bool year) {
  ServedSchool& served = school();
  if (!served.started()) {
    state.SkipWithError("the server did not start");
    return;
  }
  const LoadedClass& made = year ? served.year() : served.smallClass();
  std::string path = "/teacher/classes/" + std::to_string(made.schoolClass);
  httplib::Client client("127.0.0.1", served.server().port());
  client.set_keep_alive(true);
  client.set_read_timeout(60, 0);
  httplib::Headers headers = {{"Cookie", served.teacherCookie()}};
  std::size_t bytes = 0;
  for (auto _ : state) {
    httplib::Result result = client.Get(path, headers);
    if (!result || result->status != 200) {
      state.SkipWithError("the gradebook page was not served");
      return;
    }
    bytes = result->body.size();
  }
  state.counters["pupils"] = double(made.pupils.size());
  state.counters["tasks"] = double(made.tasks.size());
  state.counters["page_bytes"] = double(bytes);
}
BENCHMARK_CAPTURE(classServerGradebookPage, class40x20, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(classServerGradebookPage, year1000x20, true)->Unit(benchmark::kMillisecond)->UseRealTime();

// The server's processor time over five seconds with no request, as a share of one
// core, from a second after the last answer (when the clients before have closed
// their connections and the server has taken note).
void classServerIdle(benchmark::State& state) {
  ServedSchool& served = school();
  if (!served.started()) {
    state.SkipWithError("the server did not start");
    return;
  }
  double share = 0;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double before = served.server().processorSeconds();
    SteadyClock::time_point start = SteadyClock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    double wall = std::chrono::duration<double>(SteadyClock::now() - start).count();
    share = (served.server().processorSeconds() - before) / wall;
  }
  state.counters["cpu_percent"] = 100 * share;
}
BENCHMARK(classServerIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace tivelka

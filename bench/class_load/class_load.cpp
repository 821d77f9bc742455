// The class server under a district's load: simulated pupils (2,000 by default, in
// classes of 40, five classes a teacher) sign in with their class and personal codes
// and hand in a program graded on ten cases, over HTTP on 127.0.0.1, for two minutes,
// against the built program's "tivelka class serve" in three setups: one server over
// an SQLite file, one server over PostgreSQL, and two servers over one PostgreSQL
// database, the pupils spread over both as a proxy in front would spread them. Each
// server is the same program with the same fixed pools of threads (32 for the
// connections, the grading pool of its machine).
//
// The pupils sign in one after the other over the run (--sign-in-seconds), each then
// handing in at its own even pace (a hand-in every 5 s by default, so 400 a second
// between 2,000 pupils), or with --pace 0 each as soon as its last was answered,
// which shows the most a setup takes. Like a reverse proxy, the client reaches each
// server over kept-alive connections, each lent to one request at a time, opening
// more while every one is busy and keeping at most 32 idle a server (one for each of
// its threads; --connections). An answer's time is counted
// from when its request was due, so that one held up delays the count of those behind
// it too. Every answer other than 200 and every connection cut is an error.
//
// The databases are made afresh for each setup: an SQLite file in a temporary folder,
// or a new database in the PostgreSQL cluster named by TIVELKA_LOAD_POSTGRES (libpq's
// key=value words, as tools/postgres_cluster.sh prints them) or, without it, in a
// throw-away cluster started with that script and stopped at the end. The servers are
// started as their own processes and ended by their ids. The hand-ins a second are
// counted from when the last pupil was signed in, the answer times over the whole run.
//
//   tivelka_class_load [--pupils N] [--seconds S] [--pace S] [--sign-in-seconds S]
//                      [--connections N] [--setup sqlite|postgres|postgres2 ...]

#include <httplib.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/support/class_server_process.h"
#include "../../tests/support/postgres_cluster.h"
#include "../class_bench_shared.h"
#include "class/class_secrets.h"
#include "class/postgres_store.h"
#include "class/sqlite_store.h"

namespace tivelka {
namespace {

using SteadyClock = std::chrono::steady_clock;
using test::ClassServerProcess;

constexpr std::size_t kPupilsPerClass = 40;
constexpr std::size_t kClassesPerTeacher = 5;
// Enough tasks that a pupil handing in as fast as answered for minutes stays under
// the server's hand-ins a task.
constexpr std::size_t kTasksPerClass = 10;

struct Options {
  std::size_t pupils = 2000;
  double seconds = 120;
  double pace = 5;
  std::optional<double> signInSeconds;  // the whole run unless given
  unsigned connections = 32;
  std::vector<std::string> setups;
};

const char* const kSetups[] = {"sqlite", "postgres", "postgres2"};

std::optional<Options> readOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    std::string value = argv[++i];
    try {
      if (word == "--pupils") options.pupils = std::stoul(value);
      else if (word == "--seconds") options.seconds = std::stod(value);
      else if (word == "--pace") options.pace = std::stod(value);
      else if (word == "--sign-in-seconds") options.signInSeconds = std::stod(value);
      else if (word == "--connections") options.connections = static_cast<unsigned>(std::stoul(value));
      else if (word == "--setup") options.setups.push_back(value);
      else return std::nullopt;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  for (const std::string& setup : options.setups)
    if (std::find(std::begin(kSetups), std::end(kSetups), setup) == std::end(kSetups)) return std::nullopt;
  if (options.setups.empty()) options.setups.assign(std::begin(kSetups), std::end(kSetups));
  if (!options.signInSeconds) options.signInSeconds = options.seconds;
  if (options.pupils == 0 || options.seconds <= 0 || options.pace < 0 || options.connections == 0 ||
      *options.signInSeconds < 0 || *options.signInSeconds > options.seconds)
    return std::nullopt;
  return options;
}

// A class as it is put into each setup's database: its codes and the hashes of its
// pupils' personal codes, worked out once for every setup (each costs an Argon2id
// hashing, the same whichever store keeps it).
struct PlannedClass {
  std::string teacher;
  std::string name;
  std::string code;
  std::string salt;
  std::vector<PupilDraft> pupils;
  std::vector<std::string> personalCodes;
};

std::vector<PlannedClass> planSchool(std::size_t pupils) {
  std::vector<PlannedClass> classes((pupils + kPupilsPerClass - 1) / kPupilsPerClass);
  for (std::size_t c = 0; c < classes.size(); ++c) {
    PlannedClass& planned = classes[c];
    planned.teacher = "Учитель " + std::to_string(c / kClassesPerTeacher + 1);
    planned.name = "Класс " + std::to_string(c + 1);
    do planned.code = newClassCode();
    while (std::any_of(classes.begin(), classes.begin() + static_cast<std::ptrdiff_t>(c),
                       [&](const PlannedClass& other) { return other.code == planned.code; }));
    planned.salt = newCodeSalt();
    for (std::size_t p = 0; p < kPupilsPerClass && c * kPupilsPerClass + p < pupils; ++p) {
      planned.personalCodes.push_back(newPersonalCode());
      planned.pupils.push_back({"Ученик " + std::to_string(p + 1), ""});
    }
  }
  // The hashings as the server runs them, two at once.
  std::atomic<std::size_t> next{0};
  auto hash = [&] {
    for (std::size_t i = next++; i < pupils; i = next++) {
      PlannedClass& planned = classes[i / kPupilsPerClass];
      std::size_t p = i % kPupilsPerClass;
      planned.pupils[p].codeHash =
          *personalCodeHash(*codeDigits(planned.personalCodes[p], kPersonalCodeDigits), planned.salt);
    }
  };
  std::thread second(hash);
  hash();
  second.join();
  return classes;
}

// A pupil as the load signs it in and hands in.
struct LoadPupil {
  std::string signInJson;
  std::vector<std::string> handInPaths;  // one a task of its class
};

// The planned classes in a store, every task open.
std::vector<LoadPupil> plantSchool(ClassStore& store, const std::vector<PlannedClass>& classes) {
  std::vector<LoadPupil> pupils;
  std::string task = bench::tenCaseTask();
  std::map<std::string, RowId> teachers;
  for (const PlannedClass& planned : classes) {
    if (!teachers.count(planned.teacher))
      teachers[planned.teacher] = *store.addTeacher(planned.teacher, "not a hash: nobody signs in", 1);
    RowId schoolClass = *store.addClass(teachers[planned.teacher], planned.name, planned.code, planned.salt, 1);
    store.addPupils(schoolClass, planned.pupils);
    std::vector<std::string> paths;
    for (std::size_t t = 0; t < kTasksPerClass; ++t) {
      RowId id = store.addTask(schoolClass, "Задание " + std::to_string(t + 1), Scoring::best, task, 1);
      store.setTaskTimes(id, 1, std::nullopt);
      paths.push_back("/api/class/tasks/" + std::to_string(id) + "/hand-in");
    }
    for (const std::string& code : planned.personalCodes)
      pupils.push_back({"{\"classCode\":\"" + planned.code + "\",\"personalCode\":\"" + code + "\"}", paths});
  }
  return pupils;
}

// The PostgreSQL cluster the setups make their databases in: the one named in
// TIVELKA_LOAD_POSTGRES, or one started with tools/postgres_cluster.sh and stopped
// with it.
class Cluster {
 public:
  Cluster() {
    const char* named = std::getenv("TIVELKA_LOAD_POSTGRES");
    if (named && *named) {
      connection_ = named;
      return;
    }
    std::FILE* started = ::popen(script("start").c_str(), "r");
    if (!started) throw std::runtime_error("tools/postgres_cluster.sh did not start");
    char line[4096];
    if (std::fgets(line, sizeof line, started)) folder_ = chomp(line);
    if (std::fgets(line, sizeof line, started)) connection_ = chomp(line);
    int status = ::pclose(started);
    if (status != 0 || connection_.empty()) throw std::runtime_error("no PostgreSQL cluster started");
  }
  ~Cluster() {
    if (!folder_.empty() && std::system(script("stop '" + folder_ + "'").c_str()) != 0)
      std::fprintf(stderr, "the cluster in %s did not stop\n", folder_.c_str());
  }
  Cluster(const Cluster&) = delete;
  Cluster& operator=(const Cluster&) = delete;

  const std::string& connection() const { return connection_; }

 private:
  static std::string script(const std::string& words) {
    return std::string(TIVELKA_SOURCE_DIR) + "/tools/postgres_cluster.sh " + words;
  }
  static std::string chomp(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }

  std::string folder_;
  std::string connection_;
};

// One server's kept-alive connections, as a proxy in front holds them: each lent to
// one request at a time, a new one opened when every one is lent, and at most
// `idle` kept for the requests to come.
class Upstream {
 public:
  Upstream(int port, unsigned idle) : port_(port), idle_(idle), origin_("http://127.0.0.1:" + std::to_string(port)) {}

  httplib::Result post(const std::string& path, const std::string& cookie, const std::string& body) {
    std::unique_ptr<httplib::Client> client;
    {
      std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        client = std::move(free_.back());
        free_.pop_back();
      }
    }
    bool reused = client != nullptr;
    if (!client) client = fresh();
    httplib::Headers headers = {{"Origin", origin_}};
    if (!cookie.empty()) headers.emplace("Cookie", cookie);
    httplib::Result result = client->Post(path.c_str(), headers, body, "application/json");
    // A kept-alive connection the server had ended while it stood idle: sent again on
    // a new one, as browsers and proxies do.
    if (!result && reused) {
      ++resent_;
      client = fresh();
      result = client->Post(path.c_str(), headers, body, "application/json");
    }
    std::lock_guard lock(mutex_);
    if (free_.size() < idle_) free_.push_back(std::move(client));
    return result;
  }

  std::size_t resent() const { return resent_; }

 private:
  std::unique_ptr<httplib::Client> fresh() const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    client->set_read_timeout(60, 0);
    return client;
  }

  int port_;
  std::size_t idle_;
  std::string origin_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<httplib::Client>> free_;
  std::atomic<std::size_t> resent_{0};
};

// What one pupil saw: its answers' times and its errors by what and how.
struct Tally {
  std::vector<double> signInMs;
  std::vector<double> handInMs;
  std::vector<SteadyClock::time_point> handedIn;  // when each hand-in was answered
  SteadyClock::time_point signedIn;
  std::map<std::string, std::size_t> errors;

  // True for a 200; anything else is counted as an error of `what`.
  bool take(const httplib::Result& result, const char* what, SteadyClock::time_point due,
            std::vector<double>& times) {
    if (result && result->status == 200) {
      times.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - due).count());
      return true;
    }
    ++errors[std::string(what) + " " + (result ? std::to_string(result->status) : httplib::to_string(result.error()))];
    return false;
  }
};

struct Schedule {
  SteadyClock::time_point start;
  SteadyClock::time_point end;
  std::chrono::nanoseconds signInSpan;
  std::optional<std::chrono::nanoseconds> pace;
};

// The session cookie ("tivelka_pupil=TOKEN") of a sign-in's answer.
std::string cookieOf(const httplib::Response& response) {
  std::string set = response.get_header_value("Set-Cookie");
  return set.substr(0, set.find(';'));
}

// One pupil: signed in when its turn comes (again a second later if refused), then its
// hand-ins, task after task, until the run ends.
void runPupil(const LoadPupil& pupil, std::size_t index, std::size_t pupils, Upstream& server,
              const Schedule& schedule, Tally& tally) {
  SteadyClock::time_point due = schedule.start + schedule.signInSpan * index / pupils;
  std::string cookie;
  while (cookie.empty() && due < schedule.end) {
    std::this_thread::sleep_until(due);
    httplib::Result result = server.post("/api/class/sign-in", "", pupil.signInJson);
    if (tally.take(result, "sign-in", due, tally.signInMs)) {
      cookie = cookieOf(*result);
      tally.signedIn = SteadyClock::now();
    }
    else due = SteadyClock::now() + std::chrono::seconds(1);
  }
  if (cookie.empty()) return;
  std::string body = bench::handInJson(index);
  // The pupils' first hand-ins spread over a pace, as they would be after the sign-ins.
  if (schedule.pace) due += *schedule.pace * ((index * 37) % 100) / 100;
  for (std::size_t task = 0; due < schedule.end; ++task) {
    if (schedule.pace) std::this_thread::sleep_until(due);
    else due = SteadyClock::now();
    httplib::Result result = server.post(pupil.handInPaths[task % pupil.handInPaths.size()], cookie, body);
    if (tally.take(result, "hand-in", due, tally.handInMs)) tally.handedIn.push_back(SteadyClock::now());
    due = schedule.pace ? due + *schedule.pace : SteadyClock::now();
  }
}

std::size_t sharedCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return std::thread::hardware_concurrency();
  return static_cast<std::size_t>(CPU_COUNT(&cores));
}

std::string timesText(std::vector<double>& times) {
  std::sort(times.begin(), times.end());
  char text[96];
  std::snprintf(text, sizeof text, "%7.1f %7.1f %8.1f", bench::percentile(times, 0.50),
                bench::percentile(times, 0.99), times.empty() ? 0.0 : times.back());
  return text;
}

// One setup's run on servers already started: its line of the table.
void runLoad(const std::string& setup, const std::vector<LoadPupil>& pupils,
             std::vector<std::unique_ptr<ClassServerProcess>>& servers, const Options& options) {
  std::vector<std::unique_ptr<Upstream>> upstreams;
  std::vector<double> cpuBefore;
  for (const std::unique_ptr<ClassServerProcess>& server : servers) {
    upstreams.push_back(std::make_unique<Upstream>(server->port(), options.connections));
    cpuBefore.push_back(server->processorSeconds());
  }
  std::vector<Tally> tallies(pupils.size());
  Schedule schedule;
  auto length = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(options.seconds));
  schedule.signInSpan =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(*options.signInSeconds));
  if (options.pace > 0)
    schedule.pace = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(options.pace));
  // The threads first, then the clock: a pupil's start is not held up by the others'.
  schedule.start = SteadyClock::now() + std::chrono::milliseconds(100) + std::chrono::microseconds(200) * pupils.size();
  schedule.end = schedule.start + length;
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < pupils.size(); ++i)
    threads.emplace_back([&, i] {
      runPupil(pupils[i], i, pupils.size(), *upstreams[i % upstreams.size()], schedule, tallies[i]);
    });
  for (std::thread& thread : threads) thread.join();
  SteadyClock::time_point ended = SteadyClock::now();

  Tally all;
  all.signedIn = schedule.start;
  for (Tally& one : tallies) all.signedIn = std::max(all.signedIn, one.signedIn);
  // Hand-ins a second once every pupil has signed in (over the whole run when that
  // leaves less than a tenth of it).
  SteadyClock::time_point from =
      ended - all.signedIn < (ended - schedule.start) / 10 ? schedule.start : all.signedIn;
  std::size_t steady = 0;
  for (Tally& one : tallies) {
    steady += static_cast<std::size_t>(std::count_if(one.handedIn.begin(), one.handedIn.end(),
                                                     [&](SteadyClock::time_point at) { return at >= from; }));
    all.signInMs.insert(all.signInMs.end(), one.signInMs.begin(), one.signInMs.end());
    all.handInMs.insert(all.handInMs.end(), one.handInMs.begin(), one.handInMs.end());
    for (const auto& [what, count] : one.errors) all.errors[what] += count;
  }
  std::size_t errors = 0;
  std::string errorText;
  for (const auto& [what, count] : all.errors) {
    errors += count;
    errorText += " (" + what + ": " + std::to_string(count) + ")";
  }
  std::size_t resent = 0;
  for (const std::unique_ptr<Upstream>& upstream : upstreams) resent += upstream->resent();
  if (resent) errorText += " (sent again on a new connection: " + std::to_string(resent) + ")";
  std::string cpu;
  for (std::size_t s = 0; s < servers.size(); ++s)
    cpu += (s ? "+" : "") + std::to_string(static_cast<int>(servers[s]->processorSeconds() - cpuBefore[s]));
  std::printf("%-10s %7zu %s %9zu %7.0f %s %7zu  %s%s\n", setup.c_str(), all.signInMs.size(),
              timesText(all.signInMs).c_str(), all.handInMs.size(), double(steady) / std::chrono::duration<double>(ended - from).count(),
              timesText(all.handInMs).c_str(), errors, cpu.c_str(), errorText.c_str());
  std::fflush(stdout);
}

// One setup from a fresh database to its servers ended.
bool runSetup(const std::string& setup, const std::vector<PlannedClass>& plan, const Options& options,
              const std::filesystem::path& root, Cluster* cluster, int number) {
  std::string database;
  std::string dropped;
  std::vector<LoadPupil> pupils;
  if (setup == "sqlite") {
    std::filesystem::path file = root / (setup + ".db");
    SqliteStore store(file.string());
    pupils = plantSchool(store, plan);
    database = "sqlite:" + file.string();
  } else {
    std::string name = "tivelka_load_" + std::to_string(::getpid()) + "_" + std::to_string(number);
    test::executeOnPostgres(cluster->connection(), "CREATE DATABASE " + name);
    dropped = name;
    PostgresStore store(cluster->connection() + " dbname=" + name);
    pupils = plantSchool(store, plan);
    database = test::postgresAddress(cluster->connection(), name);
  }
  std::vector<std::unique_ptr<ClassServerProcess>> servers;
  bool started = true;
  for (int s = 0; s < (setup == "postgres2" ? 2 : 1) && started; ++s) {
    servers.push_back(std::make_unique<ClassServerProcess>(
        TIVELKA_BINARY, database, (root / (setup + "-server-" + std::to_string(s + 1) + ".log")).string()));
    started = servers.back()->start();
  }
  if (started) runLoad(setup, pupils, servers, options);
  else std::fprintf(stderr, "%s: a server did not start (its log is in %s)\n", setup.c_str(), root.c_str());
  for (std::unique_ptr<ClassServerProcess>& server : servers) server->stop();
  if (!dropped.empty()) test::executeOnPostgres(cluster->connection(), "DROP DATABASE " + dropped + " WITH (FORCE)");
  return started;
}

int runBenchmark(const Options& options) {
  if (!startSecrets()) {
    std::fprintf(stderr, "libsodium did not start\n");
    return 1;
  }
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("tivelka_class_load_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  std::unique_ptr<Cluster> cluster;
  bool ok = true;
  try {
    if (std::any_of(options.setups.begin(), options.setups.end(), [](const std::string& s) { return s != "sqlite"; }))
      cluster = std::make_unique<Cluster>();
    std::vector<PlannedClass> plan = planSchool(options.pupils);
    std::printf("%zu pupils for %.0f s, ", options.pupils, options.seconds);
    if (options.pace > 0)
      std::printf("a hand-in every %.1f s each (%.0f a second offered), ", options.pace,
                  double(options.pupils) / options.pace);
    else
      std::printf("each hand-in as soon as the last was answered, ");
    std::printf("at most %u idle connections a server; the client, the servers and PostgreSQL share %zu cores\n",
                options.connections, sharedCores());
    std::printf("%-10s %7s %7s %7s %8s %9s %7s %7s %7s %8s %7s  %s\n", "setup", "sign-in", "p50 ms", "p99 ms",
                "max ms", "hand-ins", "per s", "p50 ms", "p99 ms", "max ms", "errors", "server cpu s");
    std::fflush(stdout);
    int number = 0;
    for (const std::string& setup : options.setups) ok = runSetup(setup, plan, options, root, cluster.get(), number++) && ok;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    ok = false;
  }
  cluster.reset();
  if (!ok) return 1;  // the servers' logs kept
  std::filesystem::remove_all(root);
  return 0;
}

}  // namespace
}  // namespace tivelka

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a connection cut under a request is counted, not fatal
  const char* usage =
      "usage: %s [--pupils N] [--seconds S] [--pace S] [--sign-in-seconds S] [--connections N] "
      "[--setup sqlite|postgres|postgres2 ...]\n";
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::printf(usage, argv[0]);
    return 0;
  }
  std::optional<tivelka::Options> options = tivelka::readOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr, usage, argv[0]);
    return 2;
  }
  return tivelka::runBenchmark(*options);
}

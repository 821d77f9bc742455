// A class handing in while something goes wrong under its servers, in the middle of
// the load: one of two servers on one PostgreSQL killed with SIGKILL, that PostgreSQL
// restarted, the disk of an SQLite server full. Each pupil hands in about ten times
// over the load, spread over its servers as a proxy spreads them, and sends again
// after an answer that says so (a cut request on the other server). Afterwards every
// hand-in a pupil was told was taken is in the store exactly once and whole, nothing
// refused is there, every pupil has had a hand-in taken after the fault, and the
// servers that were not killed are the processes they were.
//
// The load is TIVELKA_FAULT_PUPILS pupils (200) for TIVELKA_FAULT_SECONDS (10); at
// full load, 2000 and 120 (docs/developing.md). The PostgreSQL scenarios need the
// test script's cluster (TIVELKA_TEST_POSTGRES); the restart starts a cluster of its
// own, since other tests use the script's meanwhile.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "class/class_server_fixture.h"
#include "class/sqlite_store.h"
#include "class/test_databases.h"
#include "support/class_hand_ins.h"
#include "support/class_server_process.h"
#include "support/temporary_directory.h"

namespace tivelka::test {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kPatience = std::chrono::seconds(60);

std::size_t fromEnvironment(const char* name, std::size_t otherwise) {
  const char* value = std::getenv(name);
  std::size_t number = value ? std::strtoul(value, nullptr, 10) : 0;
  return number > 0 ? number : otherwise;
}

// Where the fault is when a hand-in is sent.
enum Phase : int { kBefore, kDuring, kAfter };

// The pupils of a class handing in on the servers at the given ports (pupil i on
// server i modulo their number) for `length`, each about ten times, and on after it
// until they have had a hand-in taken that was sent after the fault.
class PupilLoad {
 public:
  PupilLoad(const LoadedClass& made, std::vector<int> ports, milliseconds length)
      : made_(made), ports_(std::move(ports)), length_(length), attempts_(made.pupils.size()) {}
  ~PupilLoad() { join(); }

  void start() {
    start_ = SteadyClock::now();
    for (std::size_t pupil = 0; pupil < attempts_.size(); ++pupil)
      pupils_.emplace_back([this, pupil] { handIn(pupil); });
  }
  void join() {
    for (std::thread& pupil : pupils_)
      if (pupil.joinable()) pupil.join();
  }
  // Waits for the middle of the load and half the pupils' hand-ins taken by then.
  bool reachMiddle() {
    std::this_thread::sleep_until(start_ + length_ / 2);
    return acknowledged_.reach(attempts_.size() / 2, kPatience);
  }
  void setPhase(Phase phase) { phase_ = phase; }
  WaitedCount& failed() { return failed_; }
  const std::vector<std::vector<Attempt>>& attempts() const { return attempts_; }

 private:
  void handIn(std::size_t pupil) {
    const milliseconds pace = length_ / 10;
    const SteadyClock::time_point end = start_ + length_;
    SteadyClock::time_point next = start_ + pace * pupil / attempts_.size();
    std::vector<std::unique_ptr<httplib::Client>> clients(ports_.size());
    int server = static_cast<int>(pupil % ports_.size());
    bool takenAfter = false;
    for (std::size_t n = 0;; ++n) {
      std::this_thread::sleep_until(next);
      SteadyClock::time_point now = SteadyClock::now();
      if (now >= end && (takenAfter || now >= end + kPatience)) return;
      auto& client = clients[std::size_t(server)];
      if (!client) client = std::make_unique<httplib::Client>(pupilClient(ports_[std::size_t(server)]));
      Attempt attempt;
      attempt.pupil = pupil;
      attempt.right = n % 2 == 0;
      attempt.source = taggedSource(attempt.right, pupil, n);
      attempt.server = server;
      attempt.phase = phase_;
      sendHandIn(*client, ports_[std::size_t(server)], made_.pupilCookies[pupil], made_.tasks[0], attempt);
      now = SteadyClock::now();
      switch (attempt.outcome) {
        case Attempt::Outcome::acknowledged:
          acknowledged_.add();
          takenAfter = takenAfter || attempt.phase == kAfter;
          next = std::max(next + pace, now);
          break;
        case Attempt::Outcome::cut:
          // As a proxy does: the same pupil's next request goes to another server, at once.
          client.reset();
          server = (server + 1) % static_cast<int>(ports_.size());
          next = now;
          break;
        default:
          if (attempt.outcome == Attempt::Outcome::failed) failed_.add();
          next = now + pace / 5;  // sent again once the message is read
      }
      attempts_[pupil].push_back(std::move(attempt));
    }
  }

  const LoadedClass& made_;
  std::vector<int> ports_;
  milliseconds length_;
  std::vector<std::vector<Attempt>> attempts_;
  std::vector<std::thread> pupils_;
  SteadyClock::time_point start_;
  std::atomic<int> phase_{kBefore};
  WaitedCount acknowledged_;
  WaitedCount failed_;
};

// What the load's attempts came to, by outcome, server and phase.
struct Outcomes {
  std::size_t count(Attempt::Outcome outcome, int server = -1, int phase = -1) const {
    std::size_t found = 0;
    for (const std::vector<Attempt>& pupil : attempts)
      for (const Attempt& attempt : pupil)
        found += attempt.outcome == outcome && (server < 0 || attempt.server == server) &&
                 (phase < 0 || attempt.phase == phase);
    return found;
  }
  // Pupils of whom some hand-in came to `outcome` and none taken after it.
  std::size_t notTakenAfter(Attempt::Outcome outcome) const {
    std::size_t pupils = 0;
    for (const std::vector<Attempt>& pupil : attempts) {
      auto last = std::find_if(pupil.rbegin(), pupil.rend(),
                               [&](const Attempt& attempt) { return attempt.outcome == outcome; });
      pupils += last != pupil.rend() &&
                std::none_of(pupil.rbegin(), last, [](const Attempt& attempt) {
                  return attempt.outcome == Attempt::Outcome::acknowledged;
                });
    }
    return pupils;
  }
  const std::vector<std::vector<Attempt>>& attempts;
};

// A PostgreSQL cluster of the test's own (tools/postgres_cluster.sh), to restart.
class OwnCluster {
 public:
  OwnCluster() {
    std::string printed;
    if (!run(script() + " start", printed)) return;
    std::size_t line = printed.find('\n');
    folder_ = printed.substr(0, line);
    connection_ = line == std::string::npos ? "" : printed.substr(line + 1);
    while (!connection_.empty() && connection_.back() == '\n') connection_.pop_back();
  }
  ~OwnCluster() {
    std::string printed;
    if (!folder_.empty()) run(script() + " stop " + folder_, printed);
  }
  OwnCluster(const OwnCluster&) = delete;
  OwnCluster& operator=(const OwnCluster&) = delete;

  bool started() const { return !connection_.empty(); }
  const std::string& connection() const { return connection_; }
  bool restart() {
    std::string printed;
    return run(script() + " restart " + folder_, printed);
  }

 private:
  static std::string script() { return std::string(TIVELKA_SOURCE_DIR) + "/tools/postgres_cluster.sh"; }
  static bool run(const std::string& command, std::string& printed) {
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return false;
    char buffer[512];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, out)) > 0;) printed.append(buffer, got);
    return ::pclose(out) == 0;
  }
  std::string folder_;
  std::string connection_;
};

class ClassFaultTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(startSecrets()); }

  // The class of the load in the database, with the task's version its hand-ins are
  // graded on.
  void makeClass(const TestDatabase& database) {
    std::unique_ptr<ClassStore> store = database.open();
    made_ = loadedClass(*store, "Учитель", "9А", pupils_, kSumTask, 1);
    version_ = store->task(made_.tasks[0])->latestVersionId;
  }
  // The servers of the test on the database, started.
  void startServers(const TestDatabase& database, int count) {
    for (int i = 0; i < count; ++i) {
      servers_.push_back(std::make_unique<ClassServerProcess>(
          TIVELKA_BINARY, database.dbOption(), dir_.path("server" + std::to_string(i) + ".log")));
      ASSERT_TRUE(servers_.back()->start()) << "server " << i << " did not start";
      ports_.push_back(servers_.back()->port());
    }
  }
  // The class on the database, `count` servers on it and the pupils handing in, up to
  // the middle of the load (`middle_`: whether enough were taken by then).
  void loadToTheMiddle(const TestDatabase& database, int count) {
    makeClass(database);
    ASSERT_NO_FATAL_FAILURE(startServers(database, count));
    load_ = std::make_unique<PupilLoad>(made_, ports_, length_);
    load_->start();
    middle_ = load_->reachMiddle();
  }
  // The rest of the load, the fault over.
  void finishLoad() {
    load_->setPhase(kAfter);
    load_->join();
  }
  void check(ClassStore& store, const std::vector<std::vector<Attempt>>& attempts, KeptTally& tally) {
    ASSERT_NO_FATAL_FAILURE(checkKeptAgainstSent(store, made_, version_, attempts, tally));
    Outcomes outcomes{attempts};
    EXPECT_EQ(outcomes.notTakenAfter(Attempt::Outcome::cut), 0u) << "pupils cut off and not taken since";
    EXPECT_EQ(outcomes.notTakenAfter(Attempt::Outcome::failed), 0u) << "pupils failed and not taken since";
    for (std::size_t server = 0; server < servers_.size(); ++server) {
      if (servers_[server]->running()) {
        EXPECT_FALSE(servers_[server]->ended()) << "server " << server << " ended by itself";
      }
    }
    RecordProperty("acknowledged", static_cast<int>(tally.acknowledged));
    RecordProperty("cut", static_cast<int>(tally.cut));
    RecordProperty("failed", static_cast<int>(tally.failed));
  }

  const std::size_t pupils_ = fromEnvironment("TIVELKA_FAULT_PUPILS", 200);
  const milliseconds length_ = std::chrono::seconds(fromEnvironment("TIVELKA_FAULT_SECONDS", 10));
  TemporaryDirectory dir_;
  LoadedClass made_;
  RowId version_ = 0;
  std::vector<std::unique_ptr<ClassServerProcess>> servers_;
  std::vector<int> ports_;
  std::unique_ptr<PupilLoad> load_;
  bool middle_ = false;
};

TEST_F(ClassFaultTest, OneOfTwoServersKilledTheOtherTakesTheCutPupilsHandInsAndNothingTakenIsLost) {
  TIVELKA_SKIP_WITHOUT_POSTGRES(SqlDialect::postgresql);
  TestDatabase database(SqlDialect::postgresql);
  ASSERT_NO_FATAL_FAILURE(loadToTheMiddle(database, 2));
  EXPECT_TRUE(servers_[0]->kill());
  finishLoad();
  ASSERT_TRUE(middle_) << "too few hand-ins taken before the kill";

  Outcomes outcomes{load_->attempts()};
  EXPECT_GT(outcomes.count(Attempt::Outcome::cut, 0, kAfter), 0u) << "no pupil found the killed server gone";
  EXPECT_EQ(outcomes.count(Attempt::Outcome::cut, 1), 0u) << "the other server cut a request";
  EXPECT_EQ(outcomes.count(Attempt::Outcome::failed), 0u) << "the database failed under a hand-in";
  EXPECT_GT(outcomes.count(Attempt::Outcome::acknowledged, 1, kAfter), 0u);
  KeptTally tally;
  check(*database.open(), load_->attempts(), tally);
}

TEST_F(ClassFaultTest, PostgresRestartedUnderTwoServersTheyReconnectAndWhatFailedSaysSoAndSendsAgain) {
  TIVELKA_SKIP_WITHOUT_POSTGRES(SqlDialect::postgresql);
  OwnCluster cluster;
  ASSERT_TRUE(cluster.started()) << "tools/postgres_cluster.sh start failed";
  TestDatabase database(SqlDialect::postgresql, cluster.connection().c_str());
  ASSERT_NO_FATAL_FAILURE(loadToTheMiddle(database, 2));
  load_->setPhase(kDuring);
  bool restarted = cluster.restart();
  finishLoad();
  ASSERT_TRUE(middle_) << "too few hand-ins taken before the restart";
  ASSERT_TRUE(restarted) << "the cluster did not restart";

  // A request the restart broke is answered with the message (sendHandIn told it from
  // any other answer), never cut off or answered as an error of the server's own.
  Outcomes outcomes{load_->attempts()};
  EXPECT_EQ(outcomes.count(Attempt::Outcome::cut), 0u) << "a server cut a request";
  for (int server = 0; server < 2; ++server) {
    EXPECT_GT(outcomes.count(Attempt::Outcome::acknowledged, server, kAfter), 0u)
        << "server " << server << " took nothing after the restart";
    EXPECT_EQ(outcomes.count(Attempt::Outcome::failed, server, kAfter), 0u)
        << "server " << server << " failed a hand-in sent after the restart";
  }
  KeptTally tally;
  check(*database.open(), load_->attempts(), tally);
}

TEST_F(ClassFaultTest, SqliteDiskFullRefusesHandInsWithTheMessageKeepsNothingHalfAndTakesThemOnceSpaceIsBack) {
  TestDatabase database(SqlDialect::sqlite);
  ASSERT_NO_FATAL_FAILURE(loadToTheMiddle(database, 1));
  load_->setPhase(kDuring);
  // The disk is full: no file of the database grows past what it is now (the limit
  // binds root too). The server ignores SIGXFSZ, so its writes past it fail as on a
  // full disk; lifting the limit of the running process gives the space back.
  namespace fs = std::filesystem;
  std::error_code ignored;
  rlim_t full = std::min(fs::file_size(database.place(), ignored), fs::file_size(database.place() + "-wal", ignored));
  rlimit limited{full, RLIM_INFINITY}, lifted{RLIM_INFINITY, RLIM_INFINITY};
  bool limitSet = ::prlimit(servers_[0]->pid(), RLIMIT_FSIZE, &limited, nullptr) == 0;
  bool refused = limitSet && load_->failed().reach(std::max<std::size_t>(pupils_ / 10, 1), kPatience);
  bool limitLifted = ::prlimit(servers_[0]->pid(), RLIMIT_FSIZE, &lifted, nullptr) == 0;
  finishLoad();
  ASSERT_TRUE(middle_) << "too few hand-ins taken before the disk was full";
  ASSERT_TRUE(limitSet && limitLifted) << "prlimit on the server failed";
  EXPECT_TRUE(refused) << "hand-ins went on being taken on a full disk";

  Outcomes outcomes{load_->attempts()};
  EXPECT_EQ(outcomes.count(Attempt::Outcome::cut), 0u) << "the server cut a request";
  EXPECT_EQ(outcomes.count(Attempt::Outcome::failed, 0, kAfter), 0u) << "refused once space was back";
  SqliteStore store(database.place());
  EXPECT_EQ(store.integrityCheck(), "ok");
  KeptTally tally;
  check(store, load_->attempts(), tally);
  EXPECT_EQ(tally.failedKept, 0u) << "a hand-in refused for the full disk was kept";
}

}  // namespace
}  // namespace tivelka::test

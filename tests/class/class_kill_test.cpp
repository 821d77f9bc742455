// The class server killed with SIGKILL while a class hands in without a pause, five
// times over, and started again on the same database each time: every hand-in whose
// answer came back is there afterwards exactly once, as it was sent and with every
// case's verdict; one cut off by a kill may be lost, but nothing is ever half-kept,
// and the last start serves each pupil their hand-ins as the store has them.

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "base/source_text.h"
#include "class/class_grading.h"
#include "class/class_server_fixture.h"
#include "class/sqlite_store.h"
#include "support/class_hand_ins.h"
#include "support/class_server_process.h"
#include "support/temporary_directory.h"

namespace tivelka::test {
namespace {

using nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kPupils = 24;
constexpr int kRounds = 5;
constexpr auto kPatience = std::chrono::seconds(20);

// The server of the moment as the pupils find it: its port, 0 while it is down, and
// how many servers have been started.
class Serving {
 public:
  void up(int port) { set(port, starts_ + 1, false); }
  void down() { set(0, starts_, false); }
  void finish() { set(0, starts_, true); }
  // A server started after the `seen`-th, as {port, its number}; nothing once the
  // test is over.
  std::optional<std::pair<int, int>> startedAfter(int seen) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kPatience, [&] { return over_ || (port_ != 0 && starts_ > seen); });
    if (over_ || port_ == 0 || starts_ <= seen) return std::nullopt;
    return std::pair(port_, starts_);
  }

 private:
  void set(int port, int starts, bool over) {
    {
      std::lock_guard lock(mutex_);
      port_ = port;
      starts_ = starts;
      over_ = over;
    }
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  int port_ = 0;
  int starts_ = 0;
  bool over_ = false;
};

// The hand-ins acknowledged so far, counted for the main thread to wait on.
class Acknowledgements : public WaitedCount {
 public:
  bool reach(std::size_t target) { return WaitedCount::reach(target, kPatience); }
};

class ClassKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startSecrets());
    SqliteStore store(database());
    made_ = loadedClass(store, "Учитель", "9А", kPupils, kSumTask, 1);
    version_ = store.task(made_.tasks[0])->latestVersionId;
  }

  std::string database() const { return dir_.path("class.db"); }

  // A pupil handing in without a pause until the test is over, on whichever server is up.
  void handInWithoutPause(std::size_t pupil, std::vector<Attempt>& attempts) {
    int port = 0, seen = 0;
    std::unique_ptr<httplib::Client> client;
    for (std::size_t n = 0;; ++n) {
      if (!client) {
        std::optional<std::pair<int, int>> started = serving_.startedAfter(seen);
        if (!started) return;
        std::tie(port, seen) = *started;
        client = std::make_unique<httplib::Client>(pupilClient(port));
      }
      Attempt attempt;
      attempt.pupil = pupil;
      attempt.right = n % 2 == 0;
      attempt.source = taggedSource(attempt.right, pupil, n);
      sendHandIn(*client, port, made_.pupilCookies[pupil], made_.tasks[0], attempt);
      if (attempt.outcome == Attempt::Outcome::cut) client.reset();  // the next attempt waits for the next server
      bool acknowledged = attempt.outcome == Attempt::Outcome::acknowledged;
      attempts.push_back(std::move(attempt));
      if (acknowledged) acknowledged_.add();
    }
  }

  TemporaryDirectory dir_;
  LoadedClass made_;
  RowId version_ = 0;
  Serving serving_;
  Acknowledgements acknowledged_;
};

TEST_F(ClassKillTest, EveryAcknowledgedHandInOutlivesKillsExactlyOnceAndWholeAndNothingIsHalfKept) {
  ClassServerProcess server(TIVELKA_BINARY, "sqlite:" + database(), dir_.path("server.log"));
  std::vector<std::vector<Attempt>> attempts(kPupils);
  std::vector<std::thread> pupils;
  for (std::size_t pupil = 0; pupil < kPupils; ++pupil)
    pupils.emplace_back([&, pupil] { handInWithoutPause(pupil, attempts[pupil]); });
  // Each round's kill comes after a random number of acknowledgements, with every
  // pupil's next hand-in somewhere on its way: read, graded, being written, answered.
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<std::size_t> more(5, 60);
  bool everyRoundRan = true;
  for (int round = 0; round < kRounds && everyRoundRan; ++round) {
    everyRoundRan = server.start();
    EXPECT_TRUE(everyRoundRan) << "round " << round << ": the server did not start";
    if (!everyRoundRan) break;
    serving_.up(server.port());
    std::size_t target = acknowledged_.count() + more(random);
    everyRoundRan = acknowledged_.reach(target);
    EXPECT_TRUE(everyRoundRan) << "round " << round << ": fewer than " << target << " acknowledged";
    EXPECT_TRUE(server.kill()) << "round " << round;
    serving_.down();
  }
  serving_.finish();
  for (std::thread& pupil : pupils) pupil.join();
  ASSERT_TRUE(everyRoundRan);

  // What the store holds after the last kill, against what the pupils were told.
  SqliteStore store(database());
  EXPECT_EQ(store.integrityCheck(), "ok");
  KeptTally tally;
  ASSERT_NO_FATAL_FAILURE(checkKeptAgainstSent(store, made_, version_, attempts, tally));
  EXPECT_EQ(tally.failed, 0u) << "the database failed under a hand-in";
  EXPECT_GE(tally.stored, tally.acknowledged);
  EXPECT_LE(tally.stored, tally.acknowledged + tally.cut);
  RecordProperty("acknowledged", static_cast<int>(tally.acknowledged));
  RecordProperty("cutByKills", static_cast<int>(tally.cut));
  RecordProperty("kept", static_cast<int>(tally.stored));

  // Started once more, the server carries on from the store: each pupil's list is the
  // stored one, and a new hand-in is taken.
  ASSERT_TRUE(server.start());
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(20, 0);
  for (std::size_t pupil = 0; pupil < kPupils; ++pupil) {
    httplib::Result listed = client.Get("/api/class/hand-ins", {{"Cookie", made_.pupilCookies[pupil]}});
    ASSERT_TRUE(listed && listed->status == 200) << "pupil " << pupil;
    json answer = json::parse(listed->body);
    std::set<RowId> ids;
    for (const json& handIn : answer["handIns"]) ids.insert(handIn["id"].get<RowId>());
    EXPECT_EQ(ids, tally.storedOf[made_.pupils[pupil]]) << "pupil " << pupil;
  }
  httplib::Result handedIn =
      client.Post(handInPath(made_.tasks[0]), {{"Cookie", made_.pupilCookies[0]}, {"Origin", server.origin()}},
                  json{{"source", taggedSource(true, 0, 1000000)}}.dump(), "application/json");
  ASSERT_TRUE(handedIn);
  EXPECT_EQ(handedIn->status, 200) << handedIn->body;
  EXPECT_TRUE(server.stop()) << "the server did not stop on SIGTERM";
}

}  // namespace
}  // namespace tivelka::test

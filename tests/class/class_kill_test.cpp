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
#include "support/class_server_process.h"
#include "support/temporary_directory.h"

namespace tivelka::test {
namespace {

using nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kPupils = 24;
constexpr int kRounds = 5;
constexpr auto kPatience = std::chrono::seconds(20);

// One hand-in sent: what, by whom, and what came of it.
struct Attempt {
  std::size_t pupil = 0;
  std::string source;
  bool right = false;
  enum class Outcome { cut, acknowledged, refused, unexpected } outcome = Outcome::cut;
  RowId id = 0;
  uint64_t points = 0;
  int status = 0;
};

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
class Acknowledgements {
 public:
  void add() {
    {
      std::lock_guard lock(mutex_);
      ++count_;
    }
    changed_.notify_all();
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return count_;
  }
  bool reach(std::size_t target) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return count_ >= target; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t count_ = 0;
};

// The right or the wrong program of the task, told apart from every other by a comment.
std::string taggedSource(bool right, std::size_t pupil, std::size_t attempt) {
  std::string program = right ? kRightProgram : kWrongProgram;
  return program.insert(program.find('\n') + 1,
                        "; сдача " + std::to_string(pupil) + "-" + std::to_string(attempt) + "\n");
}

class ClassKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startSecrets());
    SqliteStore store(database());
    made_ = loadedClass(store, "Учитель", "9А", kPupils, kSumTask, 1);
    version_ = store.task(made_.tasks[0])->latestVersionId;
  }

  std::string database() const { return dir_.path("class.db"); }
  std::string handInPath() const { return "/api/class/tasks/" + std::to_string(made_.tasks[0]) + "/hand-in"; }

  // A pupil handing in without a pause until the test is over, on whichever server is up.
  void handInWithoutPause(std::size_t pupil, std::vector<Attempt>& attempts) {
    int port = 0, seen = 0;
    std::unique_ptr<httplib::Client> client;
    for (std::size_t n = 0;; ++n) {
      if (!client) {
        std::optional<std::pair<int, int>> started = serving_.startedAfter(seen);
        if (!started) return;
        std::tie(port, seen) = *started;
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
        client->set_connection_timeout(5, 0);
        client->set_read_timeout(20, 0);
      }
      Attempt attempt;
      attempt.pupil = pupil;
      attempt.right = n % 2 == 0;
      attempt.source = taggedSource(attempt.right, pupil, n);
      httplib::Headers headers = {{"Cookie", made_.pupilCookies[pupil]},
                                  {"Origin", "http://127.0.0.1:" + std::to_string(port)}};
      httplib::Result result =
          client->Post(handInPath(), headers, json{{"source", attempt.source}}.dump(), "application/json");
      if (!result) {
        client.reset();  // cut: the next attempt waits for the next server
      } else if (attempt.status = result->status; result->status == 200) {
        json answer = json::parse(result->body);
        attempt.outcome = Attempt::Outcome::acknowledged;
        attempt.id = answer["handIn"]["id"].get<RowId>();
        attempt.points = answer["handIn"]["points"].get<uint64_t>();
      } else {
        // 503: the grading queue was full, and the answer says the hand-in was not taken.
        attempt.outcome = result->status == 503 ? Attempt::Outcome::refused : Attempt::Outcome::unexpected;
      }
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
  std::size_t stored = 0, acknowledged = 0, cut = 0;
  std::map<RowId, std::set<RowId>> storedOf;  // a pupil's hand-ins' ids
  for (std::size_t pupil = 0; pupil < kPupils; ++pupil) {
    std::map<std::string, const Attempt*> sent;
    for (const Attempt& attempt : attempts[pupil]) {
      sent[attempt.source] = &attempt;
      EXPECT_NE(attempt.outcome, Attempt::Outcome::unexpected) << "answered " << attempt.status;
      if (attempt.outcome == Attempt::Outcome::acknowledged) ++acknowledged;
      if (attempt.outcome == Attempt::Outcome::cut) ++cut;
    }
    std::map<const Attempt*, std::vector<HandInRecord>> keptOf;
    for (HandInRecord& handIn : store.handInsOf(made_.pupils[pupil], std::nullopt)) {
      ++stored;
      storedOf[made_.pupils[pupil]].insert(handIn.id);
      auto found = sent.find(sourceTextInUtf8(handIn.program));
      ASSERT_NE(found, sent.end()) << "hand-in " << handIn.id << " is no pupil's program:\n"
                                   << sourceTextInUtf8(handIn.program);
      const Attempt& attempt = *found->second;
      const GradingRecord& grading = handIn.grading;
      EXPECT_EQ(grading.versionId, version_) << "hand-in " << handIn.id << " without its grading";
      ASSERT_EQ(grading.cases.size(), 3u) << "hand-in " << handIn.id << " without all its verdicts";
      for (const CaseResult& verdict : grading.cases) EXPECT_EQ(verdict.passed, attempt.right) << handIn.id;
      EXPECT_EQ(grading.points, attempt.right ? grading.total : 0u) << handIn.id;
      keptOf[&attempt].push_back(std::move(handIn));
    }
    for (const Attempt& attempt : attempts[pupil]) {
      const std::vector<HandInRecord>& kept = keptOf[&attempt];
      switch (attempt.outcome) {
        case Attempt::Outcome::acknowledged:
          ASSERT_EQ(kept.size(), 1u) << "acknowledged hand-in " << attempt.id << " kept " << kept.size()
                                     << " times";
          EXPECT_EQ(kept[0].id, attempt.id);
          EXPECT_EQ(kept[0].grading.points, attempt.points);
          break;
        case Attempt::Outcome::cut:
          EXPECT_LE(kept.size(), 1u) << "a hand-in cut by a kill kept twice";
          break;
        default:
          EXPECT_TRUE(kept.empty()) << "a refused hand-in kept";
      }
    }
  }
  EXPECT_GE(stored, acknowledged);
  EXPECT_LE(stored, acknowledged + cut);
  RecordProperty("acknowledged", static_cast<int>(acknowledged));
  RecordProperty("cutByKills", static_cast<int>(cut));
  RecordProperty("kept", static_cast<int>(stored));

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
    EXPECT_EQ(ids, storedOf[made_.pupils[pupil]]) << "pupil " << pupil;
  }
  httplib::Result handedIn =
      client.Post(handInPath(), {{"Cookie", made_.pupilCookies[0]}, {"Origin", server.origin()}},
                  json{{"source", taggedSource(true, 0, 1000000)}}.dump(), "application/json");
  ASSERT_TRUE(handedIn);
  EXPECT_EQ(handedIn->status, 200) << handedIn->body;
  EXPECT_TRUE(server.stop()) << "the server did not stop on SIGTERM";
}

}  // namespace
}  // namespace tivelka::test

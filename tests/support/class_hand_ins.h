#pragma once
// Hand-ins sent to class server processes while something goes wrong under them (a
// server killed, its database restarted, its disk full), and what the store holds
// afterwards checked against what the pupils were told: a hand-in whose answer said
// it was taken is there exactly once, as it was sent and with every case's verdict;
// one whose request was cut off, or whose answer said the database failed, is there
// at most once (a connection broken under a commit leaves it unknown); one refused
// because the server was busy is not there. Each hand-in's program is told apart from
// every other by a comment. The kill test and the fault tests share it.

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/source_text.h"
#include "class/class_grading.h"
#include "class/class_server_fixture.h"
#include "support/class_server_process.h"

namespace tivelka::test {

// What a pupil is told when the database failed under the request.
inline const std::string kDatabaseUnreachable =
    "Нет связи с базой данных сервера. Запрос не выполнен; повторите через несколько секунд.";
inline const std::string kDatabaseUnwritable =
    "Сервер не может записать данные: на его диске нет места. Ничего не сохранено; "
    "скажите учителю и повторите позже.";

// One hand-in sent: what, by whom, where, and what came of it.
struct Attempt {
  std::size_t pupil = 0;
  std::string source;
  bool right = false;
  // cut: no answer; refused: busy, not taken; failed: the database failed under it.
  enum class Outcome { cut, acknowledged, refused, failed, unexpected } outcome = Outcome::cut;
  RowId id = 0;
  uint64_t points = 0;
  int status = 0;
  std::string error;  // the answer's {"error": ...}
  int server = 0;     // which of the test's servers it went to
  int phase = 0;      // of the test's fault when it was sent
};

// The right or the wrong program of the task, told apart from every other by a comment.
inline std::string taggedSource(bool right, std::size_t pupil, std::size_t attempt) {
  std::string program = right ? kRightProgram : kWrongProgram;
  return program.insert(program.find('\n') + 1,
                        "; сдача " + std::to_string(pupil) + "-" + std::to_string(attempt) + "\n");
}

inline std::string handInPath(RowId task) { return "/api/class/tasks/" + std::to_string(task) + "/hand-in"; }

// A client for the pupils' requests to a server on 127.0.0.1, patient enough for a
// server under load and sanitizers.
inline httplib::Client pupilClient(int port) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(20, 0);
  return client;
}

// Sends the attempt's hand-in as the pupil with `cookie` and fills in what came of it.
inline void sendHandIn(httplib::Client& client, int port, const std::string& cookie, RowId task,
                       Attempt& attempt) {
  httplib::Headers headers = {{"Cookie", cookie}, {"Origin", "http://127.0.0.1:" + std::to_string(port)}};
  httplib::Result result =
      client.Post(handInPath(task), headers, nlohmann::json{{"source", attempt.source}}.dump(), "application/json");
  if (!result) {
    attempt.outcome = Attempt::Outcome::cut;
    return;
  }
  attempt.status = result->status;
  nlohmann::json answer = nlohmann::json::parse(result->body, nullptr, false);
  if (answer.is_object() && answer.contains("error") && answer["error"].is_string())
    attempt.error = answer["error"].get<std::string>();
  if (result->status == 200 && answer.is_object() && answer.contains("handIn")) {
    attempt.outcome = Attempt::Outcome::acknowledged;
    attempt.id = answer["handIn"]["id"].get<RowId>();
    attempt.points = answer["handIn"]["points"].get<uint64_t>();
  } else if ((result->status == 503 && attempt.error == kDatabaseUnreachable) ||
             (result->status == 507 && attempt.error == kDatabaseUnwritable)) {
    attempt.outcome = Attempt::Outcome::failed;
  } else {
    // 503 otherwise: the grading queue or the connections were full, and the answer
    // says the hand-in was not taken.
    attempt.outcome = result->status == 503 ? Attempt::Outcome::refused : Attempt::Outcome::unexpected;
  }
}

// A count that threads add to and another waits on, up to a clock deadline.
class WaitedCount {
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
  bool reach(std::size_t target, std::chrono::milliseconds patience) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, patience, [&] { return count_ >= target; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t count_ = 0;
};

// What the store holds against what was sent.
struct KeptTally {
  std::size_t acknowledged = 0, cut = 0, failed = 0, stored = 0;
  std::size_t cutKept = 0, failedKept = 0;
  std::map<RowId, std::set<RowId>> storedOf;  // a pupil's hand-ins' ids
};

// Every hand-in of the class's pupils in the store against `attempts` (a list a
// pupil, in the class's order): see the top of this file. Its findings are failures
// of the test; use it under ASSERT_NO_FATAL_FAILURE.
inline void checkKeptAgainstSent(ClassStore& store, const LoadedClass& made, RowId version,
                                 const std::vector<std::vector<Attempt>>& attempts, KeptTally& tally) {
  std::size_t unexpected = 0;
  std::string firstUnexpected;
  for (std::size_t pupil = 0; pupil < attempts.size(); ++pupil) {
    std::map<std::string, const Attempt*> sent;
    for (const Attempt& attempt : attempts[pupil]) {
      sent[attempt.source] = &attempt;
      if (attempt.outcome == Attempt::Outcome::unexpected && unexpected++ == 0)
        firstUnexpected = std::to_string(attempt.status) + ": " + attempt.error;
      if (attempt.outcome == Attempt::Outcome::acknowledged) ++tally.acknowledged;
      if (attempt.outcome == Attempt::Outcome::cut) ++tally.cut;
      if (attempt.outcome == Attempt::Outcome::failed) ++tally.failed;
    }
    std::map<const Attempt*, std::vector<HandInRecord>> keptOf;
    for (HandInRecord& handIn : store.handInsOf(made.pupils[pupil], std::nullopt)) {
      ++tally.stored;
      tally.storedOf[made.pupils[pupil]].insert(handIn.id);
      auto found = sent.find(sourceTextInUtf8(handIn.program));
      ASSERT_NE(found, sent.end()) << "hand-in " << handIn.id << " is no pupil's program:\n"
                                   << sourceTextInUtf8(handIn.program);
      const Attempt& attempt = *found->second;
      const GradingRecord& grading = handIn.grading;
      EXPECT_EQ(grading.versionId, version) << "hand-in " << handIn.id << " without its grading";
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
        case Attempt::Outcome::failed:
          EXPECT_LE(kept.size(), 1u) << "a hand-in without its answer kept twice";
          (attempt.outcome == Attempt::Outcome::cut ? tally.cutKept : tally.failedKept) += kept.size();
          break;
        default:
          EXPECT_TRUE(kept.empty()) << "a refused hand-in kept";
      }
    }
  }
  EXPECT_EQ(unexpected, 0u) << "hand-ins answered otherwise than taken, busy or failed, the first " << firstUnexpected;
  EXPECT_EQ(tally.stored, tally.acknowledged + tally.cutKept + tally.failedKept);
}

}  // namespace tivelka::test

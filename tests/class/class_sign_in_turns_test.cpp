// Sign-ins beyond the server's bound on those hashing at once are turned away at
// once with 503, Retry-After and a Russian message rather than holding a connection
// thread, and a hand-in sent meanwhile is answered.

#include <nlohmann/json.hpp>

#include <chrono>
#include <future>

#include "class/class_server_fixture.h"

namespace tivelka::test {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

TEST(SignInTurnsTest, AJobBeyondTheBoundIsRefusedWithoutRunningAndATurnGivenBackIsTakenAgain) {
  SignInTurns turns(1);
  std::promise<void> inside;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::thread holder([&] {
    EXPECT_TRUE(turns.run([&] {
      inside.set_value();
      released.wait();
    }));
  });
  ASSERT_EQ(inside.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  bool ran = false;
  EXPECT_FALSE(turns.run([&] { ran = true; }));
  EXPECT_FALSE(ran);
  release.set_value();
  holder.join();
  EXPECT_TRUE(turns.run([&] { ran = true; }));
  EXPECT_TRUE(ran);
  // A job that throws gives its turn back too.
  EXPECT_THROW(turns.run([] { throw std::runtime_error("broken"); }), std::runtime_error);
  EXPECT_TRUE(turns.run([] {}));
}

class ClassSignInTurnsTest : public ClassServerTest {
 protected:
  SiteSettings siteSettings() const override {
    SiteSettings settings;
    settings.signInsAtOnce = 1;
    return settings;
  }
};

TEST_P(ClassSignInTurnsTest, ABurstOfSignInsIsSignedInRefusedOrTurnedAwayAndAHandInMeanwhileIsAnswered) {
  constexpr std::size_t kPupils = 12;
  std::string names;
  for (std::size_t i = 0; i < kPupils; ++i) names += "Ученик " + std::to_string(i) + "\n";
  Visitor teacher = signedInTeacher("Учитель");
  MadeClass made = madeClass(teacher, "7А", names);
  ASSERT_EQ(made.personalCodes.size(), kPupils);
  RowId task = openTask(teacher, made.id);
  Visitor handing = signedInPupil(made, 0, "Ученик 0");

  const std::string taskPath = "/api/class/tasks/" + std::to_string(task) + "/hand-in";
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  std::size_t turnedAway = 0;
  int handIns = 0;
  bool mistyped = false;
  // Bursts until one is turned away (the hashing is short, so a burst may pass whole).
  while (turnedAway == 0 && Clock::now() < deadline) {
    std::vector<std::future<Answer>> signIns;
    for (std::size_t i = 0; i < kPupils; ++i) {
      // In the first burst the last pupil mistypes: a refusal among the others.
      bool mistypes = !mistyped && i + 1 == kPupils;
      std::string code = mistypes ? "0000 0000 0000" : made.personalCodes[i];
      signIns.push_back(std::async(std::launch::async, [this, &made, code] {
        return postJson("/api/class/sign-in", {},
                        "{\"classCode\":\"" + made.code + "\",\"personalCode\":\"" + code + "\"}");
      }));
    }
    mistyped = true;
    Answer handIn = postJson(taskPath, handing, sourceJson(kRightProgram));
    ASSERT_EQ(handIn.status, 200) << handIn.body;
    ++handIns;
    for (std::future<Answer>& pending : signIns) {
      Answer signIn = pending.get();
      json body = json::parse(signIn.body, nullptr, false);
      if (signIn.status == 503) {
        ++turnedAway;
        EXPECT_EQ(signIn.header("Retry-After"), "2");
        EXPECT_EQ(body.value("error", ""), "Сейчас входят слишком многие. Повторите вход через несколько секунд.");
      } else {
        EXPECT_TRUE(signIn.status == 200 || signIn.status == 401) << signIn.status << " " << signIn.body;
        EXPECT_EQ(signIn.status == 200, body.contains("pupil")) << signIn.body;
      }
    }
  }
  EXPECT_GT(turnedAway, 0u) << "no sign-in was turned away within the deadline";
  // Every hand-in the pupil was answered for is in the store, and the server still signs in.
  json list = json::parse(get("/api/class/hand-ins", handing).body, nullptr, false);
  EXPECT_EQ(static_cast<int>(list.value("handIns", json::array()).size()), handIns) << list.dump();
  signedInPupil(made, 1, "Ученик 1");
}

}  // namespace

TIVELKA_ON_BOTH_DATABASES(ClassSignInTurnsTest);

}  // namespace tivelka::test

// The teacher's pages and the pupils' requests as a lesson uses them: the roster
// with its codes and slips, a task opened and closed by hand and by the clock, the
// gradebook counting the best or the last hand-in, a new version of a task and the
// regrade, a pupil's page, a check that records nothing, and the exports read back.

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <optional>
#include <regex>
#include <set>

#include "batch/batch_command_fixture.h"
#include "class/class_server_fixture.h"

namespace tivelka::test {
namespace {

using nlohmann::json;

// Passes the first sample only (the sum, then always 65): 2 of the 6 points.
const std::string kPartlyProgram =
    "ENT\n        LDA (A)\n        ADD (B)\n        IPRT\n        LDA (K)\n        IPRT\n"
    "        HLT\n        DS 25\nA:      DW 0\nB:      DW 0\nK:      DW 65\n";

// The sum task with its second sample asking for the key A: the partly right
// program now passes it too.
std::string secondVersion() {
  return std::regex_replace(kSumTask, std::regex("keys = \"B\"\nboard = \\[\"2\", \"66\"\\]"),
                            "keys = \"A\"\nboard = [\"2\", \"65\"]");
}

class ClassLessonTest : public ClassServerTest {
 protected:
  std::string taskPath(RowId classId, RowId task) const {
    return classPath(classId) + "/tasks/" + std::to_string(task);
  }
  json handIn(const Visitor& pupil, RowId task, const std::string& body) {
    Answer answer = postJson("/api/class/tasks/" + std::to_string(task) + "/hand-in", pupil, body);
    EXPECT_EQ(answer.status, 200) << answer.body;
    return json::parse(answer.body, nullptr, false).value("handIn", json::object());
  }
  // The gradebook's row of a pupil, from <tr> to </tr>.
  std::string gradebookRow(RowId classId, const std::string& shownName) {
    std::string page = get(classPath(classId), teacher_).body;
    std::size_t name = page.find(">" + shownName + "</a></th>");
    if (name == std::string::npos) return "";
    std::size_t start = page.rfind("<tr>", name);
    return page.substr(start, page.find("</tr>", name) - start);
  }
  std::vector<json> ownHandIns(const Visitor& pupil) {
    json list = json::parse(get("/api/class/hand-ins", pupil).body, nullptr, false);
    return list.value("handIns", std::vector<json>());
  }

  void SetUp() override {
    ClassServerTest::SetUp();
    teacher_ = signedInTeacher("Мария Ивановна");
  }

  Visitor teacher_;
};

TEST_P(ClassLessonTest, TheRosterGivesEveryPupilAReadableCodeOnASlipAndANewCodeReplacesALostOne) {
  MadeClass made = madeClass(teacher_, "8 Б", "Аня\r\n  \nБоря\nАня\n");
  ASSERT_EQ(made.personalCodes.size(), 3u) << "blank lines are skipped";
  std::set<std::string> distinct(made.personalCodes.begin(), made.personalCodes.end());
  EXPECT_EQ(distinct.size(), 3u);
  for (const std::string& code : made.personalCodes)
    EXPECT_TRUE(std::regex_match(code, std::regex("[0-9]{4} [0-9]{4} [0-9]{4}"))) << code;
  EXPECT_TRUE(std::regex_match(made.code, std::regex("[0-9]{3} [0-9]{3}"))) << made.code;

  // Two pupils of one name are told apart on the pages; the store keeps no code.
  std::string pupils = get(classPath(made.id) + "/pupils", teacher_).body;
  EXPECT_NE(pupils.find("Аня (№1)"), std::string::npos) << pupils;
  EXPECT_NE(pupils.find("Аня (№3)"), std::string::npos) << pupils;
  EXPECT_NE(pupils.find(">Боря</a>"), std::string::npos) << pupils;
  for (const std::string& code : made.personalCodes) EXPECT_EQ(pupils.find(code), std::string::npos);

  // The code is read as typed aloud: without its blanks, with dashes.
  std::string typed = std::regex_replace(made.personalCodes[1], std::regex(" "), "-");
  Answer signIn = postJson("/api/class/sign-in", {},
                           json{{"classCode", std::regex_replace(made.code, std::regex(" "), "")},
                                {"personalCode", typed}}.dump());
  ASSERT_EQ(signIn.status, 200) << signIn.body;
  EXPECT_EQ(json::parse(signIn.body)["pupil"]["name"], "Боря");
  Visitor borya{"Боря", cookieOf(signIn), ""};

  RowId boryaId = store_->pupilsOf(made.id).at(1).id;
  Answer renewed = postForm(classPath(made.id) + "/pupils/" + std::to_string(boryaId) + "/new-code", teacher_, {});
  ASSERT_EQ(renewed.status, 200) << renewed.body;
  std::smatch code;
  ASSERT_TRUE(std::regex_search(renewed.body, code, std::regex("Личный код: <span class=\"code\">([0-9 ]+)<")));
  EXPECT_NE(renewed.body.find("<div>Боря</div><div>Адрес: " + origin() + "/</div><div>Класс: <span class=\"code\">" +
                             made.code + "</span>"),
            std::string::npos)
      << renewed.body;
  MadeClass renewedClass = made;
  renewedClass.personalCodes[1] = code[1];
  EXPECT_EQ(get("/api/class/tasks", borya).status, 401) << "the old code's session ends";
  Answer oldCode = postJson("/api/class/sign-in", {},
                            json{{"classCode", made.code}, {"personalCode", made.personalCodes[1]}}.dump());
  EXPECT_EQ(oldCode.status, 401);
  signedInPupil(renewedClass, 1, "Боря");
  signedInPupil(made, 0, "Аня");  // the others' codes still hold

  Answer tooLong = postMultipart(classPath(made.id) + "/pupils", teacher_,
                                 {{"names", "Вера\n" + std::string(200, 'x') + "\n", "", ""}});
  EXPECT_EQ(tooLong.status, 400);
  EXPECT_NE(tooLong.body.find("Строка 2"), std::string::npos) << tooLong.body;
  EXPECT_EQ(store_->pupilCount(made.id), 3u) << "a list with a bad line adds nobody";
}

// The server in a zone three hours east of UTC, so that a time read or shown in UTC
// where the zone's is meant is seen.
class ClassLessonInZoneTest : public ClassLessonTest {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    savedZone_ = zone ? std::optional<std::string>(zone) : std::nullopt;
    ::setenv("TZ", "Europe/Moscow", 1);
    ::tzset();
    ClassLessonTest::SetUp();
  }
  void TearDown() override {
    ClassLessonTest::TearDown();
    if (savedZone_) {
      ::setenv("TZ", savedZone_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  std::optional<std::string> savedZone_;
};

TEST_P(ClassLessonInZoneTest, ATaskOpensAndClosesByHandAndAtTheTimesSetInTheServersZone) {
  MadeClass made = madeClass(teacher_, "8 Б", "Аня\n");
  Answer uploaded = postMultipart(classPath(made.id) + "/tasks", teacher_,
                                  {{"task-file", kSumTask, "task.toml", "text/plain"}});
  ASSERT_EQ(uploaded.status, 303) << uploaded.body;
  RowId task = store_->tasksOf(made.id).at(0).id;
  Visitor anya = signedInPupil(made, 0, "Аня");
  const int64_t now = utcSecondsNow();
  const std::string past = localTimeFieldText(now - 3600), future = localTimeFieldText(now + 3600);
  const std::string later = localTimeFieldText(now + 7200);
  struct Step {
    httplib::Params fields;
    int status;
    bool open;  // for the pupil afterwards
  };
  const Step steps[] = {
      {{}, 0, false},  // uploaded closed
      {{{"action", "open"}}, 303, true},
      {{{"action", "close"}}, 303, false},
      {{{"action", "schedule"}, {"opens", past}, {"closes", future}}, 303, true},
      {{{"action", "schedule"}, {"opens", future}, {"closes", later}}, 303, false},
      {{{"action", "schedule"}, {"opens", past}, {"closes", ""}}, 303, true},
      {{{"action", "schedule"}, {"opens", ""}, {"closes", past}}, 303, false},
      {{{"action", "open"}}, 303, true},  // reopening drops a closing time gone by
      {{{"action", "schedule"}, {"opens", later}, {"closes", future}}, 400, true},
      {{{"action", "schedule"}, {"opens", "завтра"}}, 400, true},
      {{{"action", "schedule"}, {"opens", "2027-02-30T10:00"}}, 400, true},
      {{{"action", "взломать"}}, 400, true},
  };
  for (const Step& step : steps) {
    std::string trace;
    for (const auto& [name, value] : step.fields) trace += name + "=" + value + " ";
    SCOPED_TRACE(trace);
    if (step.status != 0) {
      EXPECT_EQ(postForm(taskPath(made.id, task) + "/times", teacher_, step.fields).status, step.status);
    }
    std::string tasks = get("/api/class/tasks", anya).body;
    EXPECT_EQ(tasks.find("\"id\":" + std::to_string(task)) != std::string::npos, step.open) << tasks;
    EXPECT_EQ(postJson("/api/class/tasks/" + std::to_string(task) + "/check", anya, sourceJson(kRightProgram)).status,
              step.open ? 200 : 403);
  }
  // The times are stored in UTC and shown in the server's zone, as typed.
  ASSERT_EQ(postForm(taskPath(made.id, task) + "/times", teacher_,
                     {{"action", "schedule"}, {"opens", past}, {"closes", future}}).status, 303);
  EXPECT_EQ(store_->task(task)->closesAt, utcOfLocalTime(future));
  std::string page = get(taskPath(made.id, task), teacher_).body;
  EXPECT_NE(page.find("value=\"" + future + "\""), std::string::npos) << page;
  EXPECT_NE(page.find("открыто до " + localTimeText(*utcOfLocalTime(future))), std::string::npos) << page;
  json listed = json::parse(get("/api/class/tasks", anya).body)["tasks"][0];
  EXPECT_EQ(listed["closes"], *utcOfLocalTime(future));
  // Noon in Moscow is nine in UTC.
  ASSERT_EQ(postForm(taskPath(made.id, task) + "/times", teacher_,
                     {{"action", "schedule"}, {"opens", past}, {"closes", "2030-06-01T12:00"}}).status, 303);
  EXPECT_EQ(store_->task(task)->closesAt, int64_t{1906534800});
  page = get(taskPath(made.id, task), teacher_).body;
  EXPECT_NE(page.find("закрывается: 2030-06-01 12:00 (время MSK)"), std::string::npos) << page;
  listed = json::parse(get("/api/class/tasks", anya).body)["tasks"][0];
  EXPECT_EQ(listed["closesText"], "2030-06-01 12:00");
}

TEST_P(ClassLessonTest, TheGradebookCountsTheBestOrTheLastHandInAndColoursEachCell) {
  MadeClass made = madeClass(teacher_, "8 Б", "Аня\nБоря\nВера\n");
  RowId task = openTask(teacher_, made.id);
  Visitor anya = signedInPupil(made, 0, "Аня"), borya = signedInPupil(made, 1, "Боря");
  EXPECT_EQ(handIn(anya, task, sourceJson(kRightProgram))["points"], 6);
  EXPECT_EQ(handIn(anya, task, sourceJson(kWrongProgram))["points"], 0);
  EXPECT_EQ(handIn(borya, task, sourceJson(kPartlyProgram))["points"], 2);

  struct Expected {
    const char* scoring;
    const char* pupil;
    const char* cellClass;
    const char* text;
  };
  const Expected cells[] = {
      {"best", "Аня", "passed", "6 из 6, оценка 5"},
      {"best", "Боря", "partly", "2 из 6"},
      {"best", "Вера", "none", "не сдано"},
      {"last", "Аня", "partly", "0 из 6"},
      {"last", "Боря", "partly", "2 из 6"},
      {"last", "Вера", "none", "не сдано"},
  };
  for (const Expected& expected : cells) {
    SCOPED_TRACE(std::string(expected.scoring) + " " + expected.pupil);
    ASSERT_EQ(postForm(taskPath(made.id, task) + "/scoring", teacher_, {{"scoring", expected.scoring}}).status, 303);
    std::string row = gradebookRow(made.id, expected.pupil);
    EXPECT_NE(row.find(std::string("<td class=\"") + expected.cellClass + "\">" + expected.text), std::string::npos)
        << row;
  }
  std::string aniasRow = gradebookRow(made.id, "Аня");
  EXPECT_NE(aniasRow.find("сдано 2 раз"), std::string::npos) << aniasRow;
  EXPECT_NE(aniasRow.find(localTimeText(ownHandIns(anya).front()["submitted"].get<int64_t>())), std::string::npos)
      << "the time of the last hand-in: " << aniasRow;
}

TEST_P(ClassLessonTest, ANewVersionKeepsEarlierVerdictsUntilTheClassIsRegradedWithOneButton) {
  MadeClass made = madeClass(teacher_, "8 Б", "Аня\nБоря\n");
  RowId task = openTask(teacher_, made.id);
  Visitor anya = signedInPupil(made, 0, "Аня"), borya = signedInPupil(made, 1, "Боря");
  handIn(anya, task, sourceJson(kRightProgram));
  handIn(borya, task, sourceJson(kPartlyProgram));

  ASSERT_EQ(postMultipart(taskPath(made.id, task) + "/version", teacher_,
                          {{"task-file", secondVersion(), "task.toml", "text/plain"}}).status, 303);
  std::string page = get(taskPath(made.id, task), teacher_).body;
  EXPECT_NE(page.find("2 сдач проверены по прежним версиям"), std::string::npos) << page;
  EXPECT_NE(page.find("Перепроверить по версии 2"), std::string::npos);
  EXPECT_EQ(get(taskPath(made.id, task) + "/versions/1/task.toml", teacher_).body, kSumTask);
  EXPECT_EQ(get(taskPath(made.id, task) + "/versions/2/task.toml", teacher_).body, secondVersion());
  EXPECT_EQ(get(taskPath(made.id, task) + "/versions/3/task.toml", teacher_).status, 404);
  json kept = ownHandIns(borya).at(0);
  EXPECT_EQ(kept["versionNumber"], 1);
  EXPECT_EQ(kept["points"], 2);
  // A hand-in after the upload is graded on the new version at once.
  json fresh = handIn(borya, task, sourceJson(kPartlyProgram));
  EXPECT_EQ(fresh["versionNumber"], 2);
  EXPECT_EQ(fresh["points"], 3);
  EXPECT_EQ(fresh["mark"], "3");

  ASSERT_EQ(postForm(taskPath(made.id, task) + "/regrade", teacher_, {}).status, 303);
  for (const json& regraded : ownHandIns(borya)) {
    EXPECT_EQ(regraded["versionNumber"], 2);
    EXPECT_EQ(regraded["points"], 3);
  }
  EXPECT_EQ(ownHandIns(anya).at(0)["versionNumber"], 2);
  EXPECT_EQ(ownHandIns(anya).at(0)["points"], 6);
  page = get(taskPath(made.id, task), teacher_).body;
  EXPECT_EQ(page.find("Перепроверить"), std::string::npos) << "nothing is left to regrade";
  EXPECT_NE(gradebookRow(made.id, "Боря").find("3 из 6, оценка 3"), std::string::npos);

  Answer broken = postMultipart(taskPath(made.id, task) + "/version", teacher_,
                                {{"task-file", "title = \"без случаев\"\n", "task.toml", "text/plain"}});
  EXPECT_EQ(broken.status, 400);
  EXPECT_NE(broken.body.find("Задание не принято"), std::string::npos) << broken.body;
  EXPECT_EQ(store_->task(task)->latestVersion, 2);
}

TEST_P(ClassLessonTest, APupilsPageShowsEveryHandInWithItsSourceVerdictsReasonsAndPoints) {
  MadeClass made = madeClass(teacher_, "8 Б", "Аня\n");
  RowId task = openTask(teacher_, made.id);
  Visitor anya = signedInPupil(made, 0, "Аня");
  handIn(anya, task, sourceJson(kPartlyProgram));
  dir_.put("right.zks", kRightProgram);
  ASSERT_EQ(shellOutput(dir_.root().string(), "tivelka asm right.zks >/dev/null").second, 0);
  json imageHandIn = handIn(anya, task, json{{"image", base64Of(contentOf(dir_.path("right.zkb")))}}.dump());
  EXPECT_EQ(imageHandIn["kind"], "image");
  EXPECT_EQ(imageHandIn["points"], 6);

  RowId pupil = store_->pupilsOf(made.id).at(0).id;
  std::string page = get(classPath(made.id) + "/pupils/" + std::to_string(pupil), teacher_).body;
  EXPECT_NE(page.find("Сдач: 2."), std::string::npos) << page;
  EXPECT_NE(page.find("2 из 6 баллов (по версии 1 задания)"), std::string::npos) << page;
  EXPECT_NE(page.find("6 из 6 баллов, оценка 5"), std::string::npos);
  // The source numbered as the editor's lines, the image as the listing shows it.
  EXPECT_NE(page.find("   5          LDA (K)"), std::string::npos) << page;
  EXPECT_NE(page.find("Образ памяти"), std::string::npos);
  EXPECT_NE(page.find("LDA"), page.rfind("LDA")) << "both programs are listed";
  // The teacher sees every case's reason, the hidden one's too.
  EXPECT_NE(page.find("скрытый</td><td class=\"partly\">не зачтено</td><td>"), std::string::npos) << page;
  EXPECT_NE(page.find("второй пример (пример)</td><td class=\"partly\">не зачтено</td><td>"), std::string::npos);
}

TEST_P(ClassLessonTest, ACheckShowsTheSamplesSideBySideAndRecordsNothingAHandInTellsOnlyTheSamplesReasons) {
  MadeClass made = madeClass(teacher_, "8 Б", "Аня\n");
  RowId task = openTask(teacher_, made.id);
  Visitor anya = signedInPupil(made, 0, "Аня");
  Answer checked = postJson("/api/class/tasks/" + std::to_string(task) + "/check", anya, sourceJson(kPartlyProgram));
  ASSERT_EQ(checked.status, 200) << checked.body;
  json check = json::parse(checked.body);
  EXPECT_EQ(check["allPassed"], false);
  ASSERT_EQ(check["samples"].size(), 2u) << "the hidden case is not run for a check";
  EXPECT_EQ(check["samples"][0]["passed"], true);
  EXPECT_EQ(check["samples"][1]["name"], "второй пример");
  EXPECT_EQ(check["samples"][1]["expected"], json({"2", "66"}));
  EXPECT_EQ(check["samples"][1]["printed"], json({"2", "65"}));
  EXPECT_NE(check["samples"][1]["reason"].get<std::string>(), "");
  EXPECT_TRUE(ownHandIns(anya).empty()) << "a check is not a hand-in";

  json given = handIn(anya, task, sourceJson(kPartlyProgram));
  EXPECT_EQ(given["points"], 2);
  EXPECT_EQ(given["total"], 6);
  EXPECT_EQ(given["mark"], "");
  EXPECT_EQ(given["allPassed"], false);
  ASSERT_EQ(given["samples"].size(), 2u);
  EXPECT_EQ(given["samples"][1]["reason"], check["samples"][1]["reason"]);
  EXPECT_EQ(given["hiddenCases"], json({{"passed", 0}, {"total", 1}}));
  EXPECT_EQ(given.dump().find("скрытый"), std::string::npos) << given.dump();
  std::vector<json> own = ownHandIns(anya);
  ASSERT_EQ(own.size(), 1u);
  Answer one = get("/api/class/hand-ins/" + std::to_string(own[0]["id"].get<int64_t>()), anya);
  ASSERT_EQ(one.status, 200);
  EXPECT_EQ(json::parse(one.body)["handIn"]["source"], kPartlyProgram);
}

TEST_P(ClassLessonTest, TheExportsHoldTheGradebookAndAZipOfLatestHandInsThatTheGraderTakes) {
  MadeClass made = madeClass(teacher_, "8 Б", "Аня\nБоря\nАня\n");
  RowId task = openTask(teacher_, made.id);
  Visitor anya = signedInPupil(made, 0, "Аня"), borya = signedInPupil(made, 1, "Боря");
  handIn(anya, task, sourceJson(kWrongProgram));
  handIn(anya, task, sourceJson(kRightProgram));
  handIn(borya, task, sourceJson(kPartlyProgram));

  Answer csv = get(classPath(made.id) + "/gradebook.csv", teacher_);
  ASSERT_EQ(csv.status, 200);
  EXPECT_NE(csv.header("Content-Disposition").find("attachment"), std::string::npos);
  std::istringstream lines(csv.body);
  std::string header, first, second, third;
  std::getline(lines, header) && std::getline(lines, first) && std::getline(lines, second) &&
      std::getline(lines, third);
  EXPECT_EQ(header, "№,ученик,Сумма: баллы,Сумма: оценка,Сумма: сдано,всего");
  const std::string when = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}";
  EXPECT_TRUE(std::regex_match(first, std::regex("1,Аня \\(№1\\),6,5," + when + ",6"))) << first;
  EXPECT_TRUE(std::regex_match(second, std::regex("2,Боря,2,," + when + ",2"))) << second;
  EXPECT_EQ(third, "3,Аня (№3),,,,0");

  ASSERT_NE(shellOutput(".", "command -v unzip").first, "") << "unzip is needed to read the files back";
  Answer xlsx = get(classPath(made.id) + "/gradebook.xlsx", teacher_);
  ASSERT_EQ(xlsx.status, 200);
  std::string book = dir_.put("book.xlsx", xlsx.body);
  std::string strings = shellOutput(".", "unzip -p '" + book + "' xl/sharedStrings.xml").first;
  for (const char* text : {"Аня (№1)", "Боря", "Аня (№3)", "Сумма"}) EXPECT_NE(strings.find(text), std::string::npos) << text;
  std::string sheet = shellOutput(".", "unzip -p '" + book + "' xl/worksheets/sheet1.xml").first;
  EXPECT_NE(sheet.find("<v>6</v>"), std::string::npos) << sheet;

  Answer zip = get(classPath(made.id) + "/hand-ins.zip", teacher_);
  ASSERT_EQ(zip.status, 200);
  dir_.put("hand-ins.zip", zip.body);
  ASSERT_EQ(shellOutput(dir_.root().string(), "mkdir out && cd out && unzip -q ../hand-ins.zip").second, 0);
  std::string listing = shellOutput(dir_.root().string() + "/out", "find . -type f | sort").first;
  EXPECT_EQ(listing, "./01 Сумма/001 Аня.ZKS\n./01 Сумма/002 Боря.ZKS\n./01 Сумма/ЗАДАНИЕ.toml\n");
  EXPECT_EQ(contentOf(dir_.path("out/01 Сумма/ЗАДАНИЕ.toml")), kSumTask);
  // The grader gives the points the server gave.
  auto [report, status] = shellOutput(dir_.root().string() + "/out/01 Сумма",
                                      "tivelka grade ЗАДАНИЕ.toml . --csv - 2>&1");
  EXPECT_EQ(status, 1) << "not every program passed";
  EXPECT_NE(report.find("\n001 Аня.ZKS,3,3,6,6,5,"), std::string::npos) << report;
  EXPECT_NE(report.find("\n002 Боря.ZKS,1,3,2,6,,"), std::string::npos) << report;
}

}  // namespace

TIVELKA_ON_BOTH_DATABASES(ClassLessonTest);
TIVELKA_ON_BOTH_DATABASES(ClassLessonInZoneTest);

}  // namespace tivelka::test

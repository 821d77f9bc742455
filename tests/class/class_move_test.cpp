// A class carried from one class server to another with "tivelka class export" and
// "import", in every direction between SQLite and PostgreSQL: on the target the
// pupils sign in with the codes of their old slips, the gradebook, a pupil's page and
// the hand-ins' verdicts read as they did, and the class exported again is the file
// imported. A class already there is refused, a taken class code replaced while the
// personal codes stay, and a damaged or newer file, or a database that fails in the
// middle, leaves the target as it was.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <iostream>
#include <regex>

#include "batch/batch_command_fixture.h"
#include "class/class_file.h"
#include "class/class_server_fixture.h"

namespace tivelka::test {
namespace {

using json = nlohmann::json;

// The first task again with other points: a second version to regrade on.
std::string secondVersion() {
  std::string file = kSumTask;
  file.replace(file.find("points = 3"), 10, "points = 4");
  return file;
}

class ClassMoveTest : public ClassServerTest {
 protected:
  Outcome tivelka(std::vector<std::string> arguments) { return runTivelka(dir_, std::move(arguments)); }

  // The class of the lesson: two pupils, a task in two versions with hand-ins graded
  // on both (a source and a memory image among them), a second task scheduled.
  void makeLesson() {
    teacher_ = signedInTeacher("Мария Ивановна");
    made_ = madeClass(teacher_, "8 Б", "Аня\nБоря\n");
    RowId task = openTask(teacher_, made_.id);
    Visitor anya = signedInPupil(made_, 0, "Аня"), borya = signedInPupil(made_, 1, "Боря");
    ASSERT_EQ(postJson("/api/class/tasks/" + std::to_string(task) + "/hand-in", anya, sourceJson(kRightProgram)).status, 200);
    ASSERT_EQ(postJson("/api/class/tasks/" + std::to_string(task) + "/hand-in", borya, sourceJson(kWrongProgram)).status, 200);
    ASSERT_EQ(postJson("/api/class/tasks/" + std::to_string(task) + "/hand-in", borya,
                       "{\"image\":\"" + base64Of(std::string(kCodeImageBytes, '\0')) + "\"}").status,
              200);
    std::string taskPath = classPath(made_.id) + "/tasks/" + std::to_string(task);
    ASSERT_EQ(postMultipart(taskPath + "/version", teacher_, {{"task-file", secondVersion(), "task.toml", "text/plain"}}).status, 303);
    ASSERT_EQ(postForm(taskPath + "/regrade", teacher_, {}).status, 303);
    ASSERT_EQ(postJson("/api/class/tasks/" + std::to_string(task) + "/hand-in", anya, sourceJson(kWrongProgram)).status, 200);
    RowId later = openTask(teacher_, made_.id);
    ASSERT_EQ(postForm(classPath(made_.id) + "/tasks/" + std::to_string(later) + "/times", teacher_,
                       {{"action", "schedule"}, {"opens", "2030-09-01T08:30"}, {"closes", ""}}).status,
              303);
  }

  // What a teacher and the pupils see of the class, without the rows' numbers and the
  // session's tokens, which differ from server to server.
  struct Seen {
    std::string gradebook, classPage, borya;
    json handIns;
  };
  Seen seen(const Visitor& teacher, const MadeClass& made) {
    std::vector<PupilRecord> pupils = store_->pupilsOf(made.id);
    auto numbersOut = [](const std::string& page) {
      std::string out = std::regex_replace(page, std::regex("/(classes|pupils|tasks)/[0-9]+"), "/$1/N");
      out = std::regex_replace(out, std::regex("value=\"[0-9a-f]{16,}\""), "value=\"TOKEN\"");
      return std::regex_replace(out, std::regex("Номер класса на этом сервере: [0-9]+"), "");
    };
    Seen seen{get(classPath(made.id) + "/gradebook.csv", teacher).body,
              numbersOut(get(classPath(made.id), teacher).body),
              numbersOut(get(classPath(made.id) + "/pupils/" + std::to_string(pupils.at(1).id), teacher).body),
              json::array()};
    for (std::size_t i = 0; i < made.personalCodes.size(); ++i) {
      json own = json::parse(get("/api/class/hand-ins", signedInPupil(made, i, "")).body)["handIns"];
      for (json& handIn : own) {
        handIn.erase("id");
        handIn.erase("taskId");
      }
      seen.handIns.push_back(own);
    }
    return seen;
  }

  // Serves `store` from now on in place of the fixture's, which is given back.
  std::unique_ptr<ClassStore> serveInstead(std::unique_ptr<ClassStore> store) {
    server_->stop();
    serving_.join();
    std::swap(store, store_);
    startServing();
    return store;
  }

  // The class exported from the fixture's database.
  std::string exported() {
    std::string file = dir_.path("class.json");
    Outcome out = tivelka({"class", "export", "--db", database_->dbOption(), "--class", std::to_string(made_.id), file});
    EXPECT_EQ(out.exitStatus, 0) << out.err;
    EXPECT_NE(out.out.find("записан в"), std::string::npos) << out.out;
    return file;
  }

  Outcome imported(const TestDatabase& target, const std::string& file, const std::string& teacher = "Мария Ивановна") {
    return tivelka({"class", "import", "--db", target.dbOption(), "--teacher", teacher, file});
  }

  Visitor teacher_;
  MadeClass made_;
};

TIVELKA_ON_BOTH_DATABASES(ClassMoveTest);

TEST_P(ClassMoveTest, AClassMovedToEitherDatabaseKeepsItsCodesAndReadsTheSame) {
  makeLesson();
  const Seen before = seen(teacher_, made_);
  const std::string file = exported();
  const std::string text = contentOf(file);
  for (SqlDialect kind : {SqlDialect::sqlite, SqlDialect::postgresql}) {
    SCOPED_TRACE(kind == SqlDialect::sqlite ? "to SQLite" : "to PostgreSQL");
    if (kind == SqlDialect::postgresql && !postgresCluster()) {
      std::cout << "[ SKIPPED  ] to PostgreSQL: TIVELKA_TEST_POSTGRES is not set\n";
      continue;
    }
    TestDatabase target(kind);
    {
      std::unique_ptr<ClassStore> targetStore = target.open();
      // Rows already there, so that every id on the target is another.
      RowId other = *targetStore->addTeacher("Пётр Ильич", "hash", 1);
      for (const char* code : {"100 001", "100 002", "100 003"})
        targetStore->addClass(other, "другой", code, std::string(kCodeSaltBytes, 'x') + code, 1);
    }
    std::unique_ptr<ClassStore> source = serveInstead(target.open());
    Visitor teacher = signedInTeacher("Мария Ивановна");
    Outcome moved = imported(target, file);
    ASSERT_EQ(moved.exitStatus, 0) << moved.err;
    EXPECT_NE(moved.out.find("Код класса прежний (" + made_.code + ")"), std::string::npos) << moved.out;
    std::vector<ClassRecord> classes = store_->classesOf(store_->teacherByName("Мария Ивановна")->id);
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_NE(classes[0].id, made_.id);
    EXPECT_NE(moved.out.find("номер " + std::to_string(classes[0].id)), std::string::npos) << moved.out;
    MadeClass there = made_;
    there.id = classes[0].id;
    // The old slips sign in, and every page reads the same.
    Seen after = seen(teacher, there);
    EXPECT_EQ(after.gradebook, before.gradebook);
    EXPECT_EQ(after.classPage, before.classPage);
    EXPECT_EQ(after.borya, before.borya);
    EXPECT_EQ(after.handIns.dump(1), before.handIns.dump(1));
    EXPECT_TRUE(classFileText(*store_->classCopy(there.id)) == text) << "exported again, not the same file";
    serveInstead(std::move(source));
  }
}

TEST_P(ClassMoveTest, ASecondImportIsRefusedAndATakenClassCodeIsReplacedWhileThePersonalCodesStay) {
  makeLesson();
  const std::string file = exported();
  Outcome again = imported(*database_, file);
  EXPECT_EQ(again.exitStatus, 1);
  EXPECT_NE(again.err.find("этот класс уже перенесён сюда: номер " + std::to_string(made_.id)), std::string::npos)
      << again.err;
  EXPECT_EQ(store_->classesOf(store_->teacherByName("Мария Ивановна")->id).size(), 1u);

  TestDatabase target(GetParam());
  std::unique_ptr<ClassStore> source = serveInstead(target.open());
  Visitor teacher = signedInTeacher("Мария Ивановна");
  RowId other = *store_->addTeacher("Пётр Ильич", "hash", 1);
  ASSERT_TRUE(store_->addClass(other, "9 А", made_.code, std::string(kCodeSaltBytes, 'y'), 1));
  Outcome moved = imported(target, file);
  ASSERT_EQ(moved.exitStatus, 0) << moved.err;
  ClassRecord there = store_->classesOf(store_->teacherByName("Мария Ивановна")->id).at(0);
  EXPECT_NE(there.code, made_.code);
  EXPECT_NE(moved.out.find("новый код класса: " + there.code), std::string::npos) << moved.out;
  EXPECT_NE(moved.out.find("Личные коды учеников прежние"), std::string::npos) << moved.out;
  MadeClass renamed = made_;
  renamed.id = there.id;
  renamed.code = there.code;
  EXPECT_NE(get("/api/class/hello", signedInPupil(renamed, 1, "Боря")).body.find("\"name\":\"Боря\""), std::string::npos);
  EXPECT_EQ(postJson("/api/class/sign-in", {}, "{\"classCode\":\"" + made_.code + "\",\"personalCode\":\"" +
                                                  made_.personalCodes[0] + "\"}").status,
            401) << "the old class code is the other class's here";
  EXPECT_EQ(imported(target, file).exitStatus, 1) << "the renamed class is still the same class";
  serveInstead(std::move(source));
}

TEST_P(ClassMoveTest, ADamagedOrNewerFileOrAFailingDatabaseChangesNothing) {
  makeLesson();
  const json good = json::parse(contentOf(exported()));
  struct Damage {
    const char* what;
    std::function<void(json&)> change;
    std::string said;
  };
  const Damage damages[] = {
      {"newer", [](json& f) { f["version"] = kClassFileVersion + 1; }, "файл класса новее этой программы (версия формата 2"},
      {"other format", [](json& f) { f["format"] = "zip"; }, "это не файл класса"},
      {"no version", [](json& f) { f.erase("version"); }, "нет номера версии формата"},
      {"no pupils", [](json& f) { f.erase("pupils"); }, "pupils: нет поля"},
      {"short hash", [](json& f) { f["pupils"][0]["codeHash"] = base64Of("abc"); }, "pupils[0].codeHash: не того размера"},
      {"not base64", [](json& f) { f["class"]["codeSalt"] = "не base64"; }, "class.codeSalt: нужны байты в Base64"},
      {"twice the same pupil", [](json& f) { f["pupils"][1]["number"] = 1; }, "pupils[1].number: номер повторяется"},
      {"a control in a name", [](json& f) { f["pupils"][0]["name"] = "А\x1b[2Jня"; }, "pupils[0].name"},
      {"bad class code", [](json& f) { f["class"]["code"] = "12"; }, "class.code: нужен код класса"},
      {"pupil not there", [](json& f) { f["handIns"][0]["pupil"] = 7; }, "handIns[0].pupil: такого ученика в файле нет"},
      {"task not there", [](json& f) { f["handIns"][0]["task"] = 5; }, "handIns[0].task: такого задания в файле нет"},
      {"version not there", [](json& f) { f["handIns"][0]["gradings"][0]["version"] = 3; }, "gradings[0].version: число вне границ"},
      {"more points than total", [](json& f) { f["handIns"][0]["gradings"][0]["points"] = 99; }, "points: больше, чем total"},
      {"short image", [](json& f) { f["handIns"][2]["program"] = base64Of("\x01"); }, "образ памяти не того размера"},
      {"a program too long", [](json& f) { f["handIns"][0]["program"] = base64Of(std::string(kSourceByteLimit + 2, 'A')); }, "handIns[0].program: слишком длинно"},
      {"a broken task file", [](json& f) { f["tasks"][0]["versions"][1]["file"] = base64Of("title = \"без случаев\"\n"); }, "tasks[0].versions[1].file: ЗАДАНИЕ.toml"},
      {"a title not the task file's", [](json& f) { f["tasks"][0]["title"] = "Другое"; }, "tasks[0].title: не то, что в последней версии"},
      {"versions out of order", [](json& f) { f["tasks"][0]["versions"][1]["number"] = 3; }, "версии идут по порядку с 1"},
      {"no versions", [](json& f) { f["tasks"][1]["versions"] = json::array(); }, "у задания нет ни одной версии"},
      {"a number as text", [](json& f) { f["handIns"][0]["submitted"] = "вчера"; }, "submitted: нужно целое число"},
      {"negative count", [](json& f) { f["handIns"][0]["gradings"][0]["cases"][0]["steps"] = -1; }, "steps: число вне границ"},
      {"too deep", [](json& f) { f["pupils"][0]["name"] = json::array({json::array({json::array({json::array({json::array({1})})})})}); }, "pupils[0].name: нужна строка"},
  };
  TestDatabase target(GetParam());
  std::unique_ptr<ClassStore> targetStore = target.open();
  targetStore->addTeacher("Мария Ивановна", "hash", 1);
  auto expectNothingThere = [&] {
    EXPECT_EQ(targetStore->classByCode(made_.code), std::nullopt);
    EXPECT_EQ(targetStore->classesOf(targetStore->teacherByName("Мария Ивановна")->id).size(), 0u);
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    json file = good;
    damage.change(file);
    Outcome refused = imported(target, dir_.put("damaged.json", file.dump()));
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.err.find(damage.said), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("ничего не перенесено"), std::string::npos) << refused.err;
    expectNothingThere();
  }
  std::string text = good.dump();
  for (std::string cut : {text.substr(0, text.size() / 2), std::string("\xff\xfe{"), std::string(100000, '[')}) {
    Outcome refused = imported(target, dir_.put("cut.json", cut));
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.err.find("это не файл класса"), std::string::npos) << refused.err;
  }
  expectNothingThere();

  // The database itself refuses the second hand-in: the class, its pupils and tasks
  // written before it go too.
  target.execute(GetParam() == SqlDialect::sqlite
                     ? "CREATE TRIGGER refuse BEFORE INSERT ON hand_ins WHEN (SELECT COUNT(*) FROM hand_ins) >= 1"
                       " BEGIN SELECT RAISE(ABORT, 'disk full'); END"
                     : "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                       " IF (SELECT COUNT(*) FROM hand_ins) >= 1 THEN RAISE EXCEPTION 'disk full'; END IF;"
                       " RETURN NEW; END $$; CREATE TRIGGER refuse BEFORE INSERT ON hand_ins"
                       " FOR EACH ROW EXECUTE FUNCTION refuse()");
  Outcome failed = imported(target, dir_.put("good.json", text));
  EXPECT_EQ(failed.exitStatus, 1);
  EXPECT_NE(failed.err.find("disk full"), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("ничего не перенесено"), std::string::npos) << failed.err;
  expectNothingThere();
}

TEST_P(ClassMoveTest, ExportAndImportAnswerHelpAndRefuseWhatTheyCannotDo) {
  makeLesson();
  for (const char* command : {"export", "import"}) {
    Outcome help = tivelka({"class", command, "--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("tivelka class export ФАЙЛ --class НОМЕР"), std::string::npos) << help.out;
  }
  const std::string db = database_->dbOption(), file = exported();
  struct Refusal {
    std::vector<std::string> words;
    std::string said;
  };
  const Refusal refusals[] = {
      {{"export", "--db", db, dir_.path("a.json")}, "нужен --class НОМЕР (номер - на странице класса"},
      {{"export", "--db", db, "--class", "8Б", dir_.path("a.json")}, "--class 8Б: нужен номер класса"},
      {{"export", "--db", db, "--class", "999", dir_.path("a.json")}, "класса номер 999 в базе"},
      {{"export", "--db", db, "--class", std::to_string(made_.id), dir_.path("no/such/a.json")}, "a.json"},
      {{"export", "--db", db, "--class", "1"}, "export"},
      {{"import", "--db", db, file}, "нужен --teacher ИМЯ"},
      {{"import", "--db", db, "--teacher", "Никто", file}, "учителя Никто нет"},
      {{"import", "--db", db, "--teacher", "Мария Ивановна", dir_.path("none.json")}, "none.json"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.words.back());
    std::vector<std::string> words = {"class"};
    words.insert(words.end(), refusal.words.begin(), refusal.words.end());
    Outcome refused = tivelka(words);
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.err.rfind("tivelka: ", 0), 0u) << refused.err;
    EXPECT_NE(refused.err.find(refusal.said), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.path("no/such/a.json")));
}

}  // namespace
}  // namespace tivelka::test

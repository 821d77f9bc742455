// Every route of the class server against every kind of visitor (the table of
// class/class_access_table.h), and what a pupil is shown of the class.

#include "class/class_access_table.h"

namespace tivelka::test {
namespace {

class ClassAccessTest : public ClassAccessTable {};
TIVELKA_ON_BOTH_DATABASES(ClassAccessTest);

TEST_P(ClassAccessTest, EveryRouteAnswersEachKindOfVisitorWithItsOwnStatus) {
  expectEveryRouteAnswersAsTheTableSays([] {});
}

// What a pupil is shown is their own class's open tasks and their own hand-ins, and
// of the hidden cases only how many passed.
TEST_P(ClassAccessTest, APupilSeesOnlyTheirClasssOpenTasksAndTheirOwnHandIns) {
  Visitor mariya = signedInTeacher("Мария Ивановна");
  Visitor petr = signedInTeacher("Пётр Петрович");
  MadeClass mine = madeClass(mariya, "8 Б", "Аня\nБоря\n");
  MadeClass theirs = madeClass(petr, "9 А", "Гена\n");
  RowId open = openTask(mariya, mine.id);
  RowId closed = openTask(mariya, mine.id, std::regex_replace(kSumTask, std::regex("Сумма"), "Закрытое"));
  ASSERT_EQ(postForm(classPath(mine.id) + "/tasks/" + std::to_string(closed) + "/times", mariya,
                     {{"action", "close"}}).status, 303);
  openTask(petr, theirs.id, std::regex_replace(kSumTask, std::regex("Сумма"), "Чужое"));
  Visitor anya = signedInPupil(mine, 0, "Аня");
  Visitor borya = signedInPupil(mine, 1, "Боря");

  std::string tasks = get("/api/class/tasks", anya).body;
  EXPECT_NE(tasks.find("\"id\":" + std::to_string(open)), std::string::npos) << tasks;
  EXPECT_EQ(tasks.find("Закрытое"), std::string::npos) << tasks;
  EXPECT_EQ(tasks.find("Чужое"), std::string::npos) << tasks;
  EXPECT_EQ(tasks.find("скрытый"), std::string::npos) << "a hidden case's name: " << tasks;
  Answer toClosed = postJson("/api/class/tasks/" + std::to_string(closed) + "/hand-in", anya,
                             sourceJson(kRightProgram));
  EXPECT_EQ(toClosed.status, 403) << toClosed.body;
  EXPECT_NE(toClosed.body.find("закрыто"), std::string::npos);

  Answer wrong = postJson("/api/class/tasks/" + std::to_string(open) + "/hand-in", borya, sourceJson(kWrongProgram));
  ASSERT_EQ(wrong.status, 200) << wrong.body;
  EXPECT_NE(wrong.body.find("\"hiddenCases\":{\"passed\":0,\"total\":1}"), std::string::npos) << wrong.body;
  EXPECT_EQ(wrong.body.find("скрытый"), std::string::npos) << "a hidden case's reason is the teacher's";
  EXPECT_NE(wrong.body.find("\"name\":\"пример\",\"passed\":false"), std::string::npos) << wrong.body;
  EXPECT_EQ(get("/api/class/hand-ins", anya).body, "{\"handIns\":[]}");
  EXPECT_NE(get("/api/class/hand-ins", borya).body.find("\"points\":0"), std::string::npos);
}

}  // namespace
}  // namespace tivelka::test

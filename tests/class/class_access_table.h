#pragma once
// Every route of the class server against every kind of visitor, as one table: who
// gets what status. Two teachers, each with a class and an open task; one pupil of
// the first class has handed in. The access test asks it of one server; the test of
// servers side by side asks another server of the same database with the sessions
// the first one made.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "class/class_server_fixture.h"

namespace tivelka::test {

class ClassAccessTable : public ClassServerTest {
 protected:
  enum Who { none, pupil, classmate, otherPupil, teacher, otherTeacher, kVisitors };
  static constexpr const char* kWhoNames[] = {"nobody", "pupil of the class", "classmate",
                                              "pupil of another class", "teacher of the class",
                                              "another teacher"};
  struct Route {
    std::string method;  // GET, FORM (a teacher's form), JSON (a pupil's request)
    std::string path;
    std::map<std::string, std::string> fields;  // a form's or, as "json", the body
    int status[kVisitors];
  };

  // The class, its tasks and the visitors are made through this fixture's server;
  // `beforeTheRoutes` then runs (it may send the requests elsewhere with sendTo), and
  // every route is asked by every visitor.
  void expectEveryRouteAnswersAsTheTableSays(const std::function<void()>& beforeTheRoutes);
};

inline void ClassAccessTable::expectEveryRouteAnswersAsTheTableSays(const std::function<void()>& beforeTheRoutes) {
  Visitor visitors[kVisitors];
  visitors[teacher] = signedInTeacher("Мария Ивановна");
  visitors[otherTeacher] = signedInTeacher("Пётр Петрович");
  MadeClass mine = madeClass(visitors[teacher], "8 Б", "Аня\nБоря\nВера\n");
  MadeClass theirs = madeClass(visitors[otherTeacher], "9 А", "Гена\n");
  RowId task = openTask(visitors[teacher], mine.id);
  openTask(visitors[otherTeacher], theirs.id);
  visitors[pupil] = signedInPupil(mine, 0, "Аня");
  visitors[classmate] = signedInPupil(mine, 1, "Боря");
  visitors[otherPupil] = signedInPupil(theirs, 0, "Гена");
  Answer handedIn = postJson("/api/class/tasks/" + std::to_string(task) + "/hand-in", visitors[pupil],
                             sourceJson(kRightProgram));
  ASSERT_EQ(handedIn.status, 200) << handedIn.body;
  RowId handIn = store_->handInsOf(store_->pupilsOf(mine.id)[0].id, task).at(0).id;
  RowId vera = store_->pupilsOf(mine.id)[2].id;

  const std::string classPage = classPath(mine.id);
  const std::string taskPage = classPage + "/tasks/" + std::to_string(task);
  const std::string taskApi = "/api/class/tasks/" + std::to_string(task);
  const std::string program = sourceJson(kRightProgram);
  beforeTheRoutes();
  // Without a teacher's session a page sends to the sign-in, a form is refused; a
  // class of another teacher does not exist for them. Without a pupil's session the
  // JSON requests say to sign in; another class's task or another pupil's hand-in
  // does not exist for a pupil.
  const std::vector<Route> routes = {
      {"GET", "/", {}, {200, 200, 200, 200, 200, 200}},
      {"GET", "/teacher/", {}, {200, 200, 200, 200, 200, 200}},
      {"GET", "/teacher/style.css", {}, {200, 200, 200, 200, 200, 200}},
      {"GET", "/api/class/hello", {}, {200, 200, 200, 200, 200, 200}},
      {"GET", classPage, {}, {303, 303, 303, 303, 200, 404}},
      {"GET", classPage + "/pupils", {}, {303, 303, 303, 303, 200, 404}},
      {"GET", classPage + "/pupils/" + std::to_string(vera), {}, {303, 303, 303, 303, 200, 404}},
      {"GET", taskPage, {}, {303, 303, 303, 303, 200, 404}},
      {"GET", taskPage + "/versions/1/task.toml", {}, {303, 303, 303, 303, 200, 404}},
      {"GET", classPage + "/gradebook.csv", {}, {303, 303, 303, 303, 200, 404}},
      {"GET", classPage + "/gradebook.xlsx", {}, {303, 303, 303, 303, 200, 404}},
      {"GET", classPage + "/hand-ins.zip", {}, {303, 303, 303, 303, 200, 404}},
      {"FORM", "/teacher/classes", {{"name", "10 В"}}, {403, 403, 403, 403, 303, 303}},
      {"FORM", classPage + "/pupils", {{"names", "Дима"}}, {403, 403, 403, 403, 200, 404}},
      {"FORM", classPage + "/pupils/" + std::to_string(vera) + "/new-code", {}, {403, 403, 403, 403, 200, 404}},
      {"FORM", classPage + "/tasks", {{"task-file", kSumTask}}, {403, 403, 403, 403, 303, 404}},
      {"FORM", taskPage + "/version", {{"task-file", kSumTask}}, {403, 403, 403, 403, 303, 404}},
      {"FORM", taskPage + "/times", {{"action", "open"}}, {403, 403, 403, 403, 303, 404}},
      {"FORM", taskPage + "/scoring", {{"scoring", "last"}}, {403, 403, 403, 403, 303, 404}},
      {"FORM", taskPage + "/regrade", {}, {403, 403, 403, 403, 303, 404}},
      {"GET", "/api/class/tasks", {}, {401, 200, 200, 200, 401, 401}},
      {"JSON", taskApi + "/check", {{"json", program}}, {401, 200, 200, 404, 401, 401}},
      {"JSON", taskApi + "/hand-in", {{"json", program}}, {401, 200, 200, 404, 401, 401}},
      {"GET", "/api/class/hand-ins", {}, {401, 200, 200, 200, 401, 401}},
      {"GET", "/api/class/hand-ins/" + std::to_string(handIn), {}, {401, 200, 404, 404, 401, 401}},
      {"GET", "/teacher/classes/999", {}, {303, 303, 303, 303, 404, 404}},
      {"GET", "/api/class/hand-ins/999", {}, {401, 404, 404, 404, 401, 401}},
      {"GET", "/no/such/page", {}, {404, 404, 404, 404, 404, 404}},
      // Signing out ends the session in the server, not only the cookie: the same
      // cookie sent again finds nothing.
      {"JSON", "/api/class/sign-out", {{"json", "{}"}}, {200, 200, 200, 200, 200, 200}},
      {"FORM", "/teacher/sign-out", {}, {303, 303, 303, 303, 303, 303}},
      {"GET", "/api/class/tasks", {}, {401, 401, 401, 401, 401, 401}},
      {"GET", classPage, {}, {303, 303, 303, 303, 303, 303}},
  };
  for (const Route& route : routes) {
    for (int who = 0; who < kVisitors; ++who) {
      SCOPED_TRACE(route.method + " " + route.path + " by " + kWhoNames[who]);
      const Visitor& visitor = visitors[who];
      Answer answer;
      if (route.method == "GET") {
        answer = get(route.path, visitor);
      } else if (route.method == "JSON") {
        answer = postJson(route.path, visitor, route.fields.at("json"));
      } else {
        httplib::MultipartFormDataItems items;
        for (const auto& [name, value] : route.fields) items.push_back({name, value, name == "task-file" ? "t.toml" : "", ""});
        answer = postMultipart(route.path, visitor, items);
      }
      EXPECT_EQ(answer.status, route.status[who]) << answer.body.substr(0, 300);
    }
  }
}

}  // namespace tivelka::test

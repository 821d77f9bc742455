// The teachers' pages: server-made HTML in Russian that works without scripts,
// prints cleanly and is reached by keyboard (links, buttons and fields in reading
// order, every field with its label). Every outside text on them is shown escaped.

#include <algorithm>
#include <map>

#include "batch/grade_task.h"
#include "class/class_exports.h"
#include "class/class_gradebook.h"
#include "class/class_limits.h"
#include "class/class_secrets.h"
#include "class/class_site.h"
#include "class/html_page.h"
#include "class/http_transport.h"
#include "files/formats/memory_image.h"
#include "platform/wall_clock.h"
#include "translate/disassembler.h"

namespace tivelka {
namespace {

// The class's number is the first captured group. Routes built on this pattern add their own
// groups after it, so a pupil or task is number 2 in the path and a task's version number 3, which
// is how pathNumber is asked for them below.
constexpr const char* kClassPath = R"(/teacher/classes/(\d+))";

// The links are made from row numbers alone, so they go into attributes without escaping. They
// have to keep the shape of kClassPath: class 12 gives /teacher/classes/12, and taskLink and
// pupilLink continue from there.
std::string classLink(const ClassRecord& schoolClass) {
  return "/teacher/classes/" + std::to_string(schoolClass.id);
}
std::string taskLink(const ClassRecord& schoolClass, RowId task) {
  return classLink(schoolClass) + "/tasks/" + std::to_string(task);
}
std::string pupilLink(const ClassRecord& schoolClass, RowId pupil) {
  return classLink(schoolClass) + "/pupils/" + std::to_string(pupil);
}

// 303 makes the browser fetch the next page with GET after a POST, so reloading the page it lands
// on does not send the form a second time.
void redirect(httplib::Response& response, const std::string& to) { response.set_redirect(to, 303); }

// The text is escaped here and must come in plain; the CSS class is put in as it stands and has to
// be a literal. An empty text gives no paragraph at all.
std::string paragraph(const std::string& cssClass, const std::string& text) {
  return text.empty() ? "" : "<p class=\"" + cssClass + "\">" + html(text) + "</p>\n";
}

// The result is ready HTML, with a dash for a time that is not set, so callers must not escape it
// again.
std::string moment(std::optional<int64_t> utc) {
  return utc ? html(localTimeText(*utc)) : std::string("-");
}

// How a task stands now, in words.
std::string taskState(const TaskRecord& task, int64_t now) {
  // The answer is plain text that callers still have to escape. An open task is settled first, so
  // the lines below only explain why a task is not open.
  if (task.openAt(now))
    return task.closesAt ? "открыто до " + localTimeText(*task.closesAt) : "открыто";
  // An opening still to come is named before a past closing: at time 100, a task with opensAt 200
  // and closesAt 50 is described by its opening, not as closed.
  if (task.opensAt && *task.opensAt > now) return "откроется " + localTimeText(*task.opensAt);
  if (task.closesAt && *task.closesAt <= now) return "закрыто";
  // Left for a task that is not open though neither time explains it, such as one without an
  // opening time and with no closing time behind it.
  return "не открыто";
}

// Fixed words without markup characters, so the gradebook and the select put them in unescaped.
std::string scoringWords(Scoring scoring) {
  return scoring == Scoring::last ? "последняя сдача" : "лучшая сдача";
}

// Gives the labelled field alone; the form, its token and its button are the caller's. The values
// "best" and "last" are what scoringField compares with, so both functions have to change
// together.
std::string scoringSelect(Scoring chosen) {
  auto option = [&](Scoring scoring, const char* value) {
    return std::string("<option value=\"") + value + "\"" + (scoring == chosen ? " selected" : "") +
           ">" + scoringWords(scoring) + "</option>";
  };
  return "<label>В ведомость идёт <select name=\"scoring\">" + option(Scoring::best, "best") +
         option(Scoring::last, "last") + "</select></label>";
}

// Whatever is not exactly "last", a missing field included, counts as the best hand-in, so a form
// without the field still gives a valid scoring.
Scoring scoringField(const httplib::Request& request) {
  return formField(request, "scoring") == "last" ? Scoring::last : Scoring::best;
}

// These names are the stylesheet's classes; the pupil's page writes "passed" and "partly" by hand
// as well. The switch has no default, so a compiler can warn when a new standing has no case, and
// the return after it covers the path that breaks out.
std::string cellClass(CellStanding standing) {
  switch (standing) {
    case CellStanding::passed: return "passed";
    case CellStanding::partly: return "partly";
    case CellStanding::none: break;
  }
  return "none";
}

// Headings follow book.tasks while cells are written in the order they stand in the row. The cells
// must therefore be in the order of the tasks, one for each, or points would appear under another
// task's title. Nothing here checks that.
std::string gradebookTable(const ClassRecord& schoolClass, const Gradebook& book) {
  std::string table = "<table>\n<caption>Ведомость</caption>\n<thead><tr><th scope=\"col\">№</th>"
                      "<th scope=\"col\">Ученик</th>";
  for (const TaskRecord& task : book.tasks)
    table += "<th scope=\"col\"><a href=\"" + taskLink(schoolClass, task.id) + "\">" +
             html(task.title) + "</a><br><span class=\"note\">" + scoringWords(task.scoring) +
             "</span></th>";
  table += "<th scope=\"col\">Всего</th></tr></thead>\n<tbody>\n";
  for (const GradebookRow& row : book.rows) {
    table += "<tr><td>" + std::to_string(row.pupil.number) + "</td><th scope=\"row\"><a href=\"" +
             pupilLink(schoolClass, row.pupil.id) + "\">" + html(row.shownName) + "</a></th>";
    for (const GradebookCell& cell : row.cells) {
      table += "<td class=\"" + cellClass(cell.standing) + "\">";
      // The counted result is what the task's scoring picked. Its points, total and mark fill the
      // cell, for example "7 из 10, оценка 4", while the small line below tells of the number of
      // hand-ins and the time of the last one, which need not be the one counted.
      if (cell.counted) {
        table += std::to_string(cell.counted->points) + " из " + std::to_string(cell.counted->total);
        // A mark is text from the task file and may be empty when the task gives none; then the
        // comma and the word are left out too.
        if (!cell.counted->mark.empty()) table += ", оценка " + html(cell.counted->mark);
        table += "<br><span class=\"note\">" + standingWord(cell.standing) + "; сдано " +
                 std::to_string(cell.handIns) + " раз, последний " + moment(cell.lastHandIn) +
                 "</span>";
      } else {
        table += "не сдано";
      }
      table += "</td>";
    }
    table += "<td>" + std::to_string(row.points) + "</td></tr>\n";
  }
  return table + "</tbody>\n</table>\n";
}

// One form for two uses: with `first` it creates a task and asks for its scoring; without, it
// sends a new version, and the task keeps the scoring it has. Multipart encoding is needed for the
// file's contents to be sent, and "task-file" is the field uploadedTask reads. `action` is not
// escaped, so it must be a link built from numbers.
std::string uploadForm(const std::string& action, const std::string& formToken, bool first) {
  return "<form method=\"post\" action=\"" + action + "\" enctype=\"multipart/form-data\">" +
         formTokenField(formToken) +
         "<label>Файл задания (TOML, как для tivelka grade; не больше 1 МиБ) "
         "<input type=\"file\" name=\"task-file\" accept=\".toml,text/plain\" required></label>" +
         (first ? scoringSelect(Scoring::best) : std::string()) + "<button type=\"submit\">" +
         (first ? "Загрузить задание" : "Загрузить новую версию") + "</button></form>\n";
}

// The cases of a task, sample ones marked, and its marks.
std::string taskSummary(const GradeTask& task) {
  std::string text;
  // The heading goes with the statement, so a task without one starts straight from its cases.
  if (!task.statement.empty())
    text += "<h2>Условие</h2>\n<div class=\"statement\">" + htmlLines(task.statement) + "</div>\n";
  text += "<h2>Случаи</h2>\n<table><thead><tr><th scope=\"col\">Случай</th><th scope=\"col\">Баллы</th>"
          "<th scope=\"col\">Ученик видит</th></tr></thead><tbody>\n";
  for (const GradeCase& graded : task.cases)
    text += "<tr><td>" + html(graded.name) + "</td><td>" + std::to_string(graded.points) + "</td><td>" +
            (graded.sample ? "да (пример)" : "нет") + "</td></tr>\n";
  text += "</tbody></table>\n<p>Всего баллов: " + std::to_string(task.totalPoints()) + ".";
  // Marks are listed as thresholds in percent, in the order the task holds them: a mark 5 with
  // percent 90 reads "Оценка 5 от 90%."
  for (const GradeMark& mark : task.marks)
    text += " Оценка " + html(mark.mark) + " от " + std::to_string(mark.percent) + "%.";
  return text + "</p>\n";
}

// A task file from the form: the task, or the page's error.
struct UploadedTask {
  // The text as it was uploaded. This is what goes to the store and what a download gives back, so
  // the teacher's own comments and layout in the file are kept.
  std::string file;
  // Set only when the file was read in full; callers test this field, and `error` is empty
  // whenever it is set.
  std::optional<GradeTask> task;
  // Plain text for answerError, filled on each path that leaves `task` empty.
  std::string error;
};

// The checks run from cheap to costly: a missing file, then its size, then the parsing, so an
// overlong file does not reach the parser. A file of exactly kTaskByteLimit bytes is accepted. The
// messages and the upload form say 1 МиБ in words, so a change of the limit has to be made in them
// too.
UploadedTask uploadedTask(const httplib::Request& request) {
  UploadedTask uploaded;
  uploaded.file = formField(request, "task-file");
  if (uploaded.file.empty()) {
    uploaded.error = "Файл задания не выбран или пуст.";
  } else if (uploaded.file.size() > kTaskByteLimit) {
    uploaded.error = "Файл задания длиннее 1 МиБ.";
  } else {
    // The parser is given a fixed name for the file, not the one it had on the teacher's computer.
    GradeTaskReading reading = parseGradeTask(uploaded.file, "ЗАДАНИЕ.toml");
    if (reading.task) {
      uploaded.task = std::move(reading.task);
    } else {
      uploaded.error = "Задание не принято: " + reading.error.text;
    }
  }
  return uploaded;
}

// Takes the codes in plain form, so it can be called only in the request that made them;
// afterwards just their hashes are left. `classmates` is the whole class, not only the pupils on
// the slips, because the shown name is worked out against it.
std::string slipsPage(const ClassRecord& schoolClass, const std::string& address,
                      const std::vector<std::pair<PupilRecord, std::string>>& slips,
                      const std::vector<PupilRecord>& classmates) {
  std::string body =
      "<p class=\"noprint\">Коды показаны только сейчас: сервер хранит их лишь в виде, из которого "
      "код не восстановить. Распечатайте лист (Ctrl+P) и разрежьте по линиям. Потерянный код "
      "заменяется новым на странице учеников.</p>\n<p class=\"noprint\"><a href=\"" +
      classLink(schoolClass) + "/pupils\">К ученикам</a></p>\n<div class=\"slips\">\n";
  for (const auto& [pupil, code] : slips)
    body += "<div class=\"slip\"><div>" + html(shownPupilName(pupil, classmates)) +
            "</div><div>Адрес: " + html(address) + "</div><div>Класс: <span class=\"code\">" +
            html(schoolClass.code) + "</span></div><div>Личный код: <span class=\"code\">" + html(code) +
            "</span></div></div>\n";
  return body + "</div>\n";
}

}  // namespace

// Ties addresses to handlers, reads with GET and changes with POST. Signing in, the style and the
// redirect need no session; the handlers check the session and the class's owner themselves, so a
// new route has to do the same in its own handler.
void ClassSite::installTeacherPages(httplib::Server& server) {
  // The session cookie is set for the path /teacher/, and a browser does not send it to the
  // address without the slash. The redirect brings the teacher to the address where the cookie is
  // seen.
  server.Get("/teacher", [](const httplib::Request&, httplib::Response& response) {
    redirect(response, "/teacher/");
  });
  server.Get("/teacher/", routeTo(this, &ClassSite::showHome));
  server.Get("/teacher/style.css", [](const httplib::Request&, httplib::Response& response) {
    // Browsers may keep the style for an hour (3600 seconds), so a changed style can take that
    // long to show.
    response.set_header("Cache-Control", "max-age=3600");
    response.set_content(std::string(pageStyle()), "text/css; charset=utf-8");
  });
  server.Post("/teacher/sign-in", routeTo(this, &ClassSite::teacherSignIn));
  server.Post("/teacher/sign-out", routeTo(this, &ClassSite::teacherSignOut));
  server.Post("/teacher/classes", routeTo(this, &ClassSite::createClass));
  // The library matches a pattern against the whole path, so the bare class pattern does not also
  // catch the longer addresses below it. Dots in file names are escaped, since a bare one would
  // match any character.
  const std::string base = kClassPath;
  server.Get(base, routeTo(this, &ClassSite::showClass));
  server.Get(base + "/pupils", routeTo(this, &ClassSite::showPupils));
  server.Post(base + "/pupils", routeTo(this, &ClassSite::addPupils));
  server.Get(base + R"(/pupils/(\d+))", routeTo(this, &ClassSite::showPupil));
  server.Post(base + R"(/pupils/(\d+)/new-code)", routeTo(this, &ClassSite::newPupilCode));
  server.Post(base + "/tasks", routeTo(this, &ClassSite::uploadTask));
  server.Get(base + R"(/tasks/(\d+))", routeTo(this, &ClassSite::showTask));
  server.Post(base + R"(/tasks/(\d+)/version)", routeTo(this, &ClassSite::uploadTaskVersion));
  server.Post(base + R"(/tasks/(\d+)/times)", routeTo(this, &ClassSite::setTaskTimes));
  server.Post(base + R"(/tasks/(\d+)/scoring)", routeTo(this, &ClassSite::setTaskScoring));
  server.Post(base + R"(/tasks/(\d+)/regrade)", routeTo(this, &ClassSite::regradeTask));
  server.Get(base + R"(/tasks/(\d+)/versions/(\d+)/task\.toml)",
             routeTo(this, &ClassSite::downloadTaskFile));
  server.Get(base + R"(/gradebook\.csv)", routeTo(this, &ClassSite::exportCsv));
  server.Get(base + R"(/gradebook\.xlsx)", routeTo(this, &ClassSite::exportXlsx));
  server.Get(base + R"(/hand-ins\.zip)", routeTo(this, &ClassSite::exportZip));
}

// One address serves two pages: the sign-in form for a visitor without a live session, the list of
// classes for a teacher. That is why signing in and signing out can both redirect here.
void ClassSite::showHome(const httplib::Request& request, httplib::Response& response) {
  std::optional<TeacherVisit> visit = teacherVisit(request);
  if (!visit) {
    answerHtml(response, 200,
               htmlPage("Вход для учителя",
                        "<form method=\"post\" action=\"/teacher/sign-in\">"
                        "<label>Имя <input name=\"name\" autocomplete=\"username\" required "
                        "maxlength=\"" + std::to_string(kTeacherNameCharacters) + "\"></label>"
                        "<label>Пароль <input type=\"password\" name=\"password\" "
                        "autocomplete=\"current-password\" required></label>"
                        "<button type=\"submit\">Войти</button></form>\n"
                        "<p class=\"note\">Учётную запись учителя создаёт администратор: "
                        "tivelka class add-teacher ИМЯ.</p>\n",
                        {}));
    return;
  }
  // The frame carries the teacher's name and a form token derived from the session's token. The
  // same token goes into the forms on the page, and formAllowed checks it when they come back.
  PageFrame frame{visit->teacher.name, formToken(visit->token)};
  std::string body = "<table><thead><tr><th scope=\"col\">Класс</th><th scope=\"col\">Код класса</th>"
                     "<th scope=\"col\">Учеников</th></tr></thead><tbody>\n";
  std::vector<ClassRecord> classes = store_.classesOf(visit->teacher.id);
  // The pupils are counted with a separate query for each class; createClass keeps the number of
  // classes within kClassesPerTeacher.
  for (const ClassRecord& schoolClass : classes)
    body += "<tr><td><a href=\"" + classLink(schoolClass) + "\">" + html(schoolClass.name) +
            "</a></td><td>" + html(schoolClass.code) + "</td><td>" +
            std::to_string(store_.pupilCount(schoolClass.id)) + "</td></tr>\n";
  if (classes.empty()) body += "<tr><td colspan=\"3\">Классов пока нет.</td></tr>\n";
  body += "</tbody></table>\n<h2>Новый класс</h2>\n<form method=\"post\" action=\"/teacher/classes\">" +
          formTokenField(frame.formToken) +
          "<label>Название (например, 8 Б, информатика) <input name=\"name\" required maxlength=\"" +
          std::to_string(kClassNameCharacters) + "\"></label><button type=\"submit\">Создать</button></form>\n";
  answerHtml(response, 200, htmlPage("Классы", body, frame));
}

// There is no session yet and so no form token to check; the origin of the request is checked in
// its place. Then come the teacher's record, the throttle and the password, in that order, and a
// session is started only after all of them.
void ClassSite::teacherSignIn(const httplib::Request& request, httplib::Response& response) {
  if (!sameOrigin(request)) {
    answerError(response, 403, "Форма пришла с другого сайта.");
    return;
  }
  std::string password = formField(request, "password");
  std::optional<TeacherRecord> teacher = store_.teacherByName(readName(formField(request, "name"), kTeacherNameCharacters).name);
  if (teacher) {
    // The attempt is registered before the password is compared, and the throttle is told of a
    // success afterwards. A refused attempt ends here with 429, even if its password was right,
    // and the wait in seconds goes both into the header and into the text.
    SignInThrottle::Decision decision = teacherThrottle_.attempt(teacher->id, utcSecondsNow());
    if (!decision.allowed) {
      response.set_header("Retry-After", std::to_string(decision.retryAfter));
      answerError(response, 429,
                  "Слишком много неудачных попыток входа. Повторите через " +
                      std::to_string(decision.retryAfter) + " с.");
      return;
    }
    // The length is tested first, so an overlong password is not handed to passwordMatches at all.
    if (password.size() <= kPasswordLongest && passwordMatches(teacher->passwordHash, password)) {
      teacherThrottle_.succeeded(teacher->id);
      std::string token = startSession(SessionKind::teacher, teacher->id, kTeacherSessionSeconds);
      // The cookie and the session get the same lifetime. The path keeps the cookie to the
      // teachers' pages.
      setCookie(response, request, kTeacherCookie, token, "/teacher/", kTeacherSessionSeconds);
      redirect(response, "/teacher/");
      return;
    }
  }
  // Reached for an unknown name, an overlong password and a wrong one alike; they share one
  // wording.
  answerError(response, 401, "Неверное имя или пароль.");
}

// With a live session the form token is required before the session is removed. Without one there
// is nothing to remove, and the request still ends with the cookie cleared and the home page
// shown.
void ClassSite::teacherSignOut(const httplib::Request& request, httplib::Response& response) {
  std::optional<TeacherVisit> visit = teacherVisit(request);
  if (visit) {
    if (!formAllowed(request, response, visit->token)) return;
    // Sessions are looked up by the hash of the token, so the token has to be hashed here too.
    store_.removeSession(tokenHash(visit->token));
  }
  // An empty value with a lifetime of 0 makes the browser drop the cookie. The name and path must
  // be those used at sign-in, or the browser would take it for another cookie.
  setCookie(response, request, kTeacherCookie, "", "/teacher/", 0);
  redirect(response, "/teacher/");
}

void ClassSite::createClass(const httplib::Request& request, httplib::Response& response) {
  std::optional<TeacherVisit> visit = teacherVisit(request);
  if (!visit) {
    answerError(response, 403, "Нужно войти заново: сеанс окончен.");
    return;
  }
  // formAllowed writes its own refusal into the response, so the handler just stops.
  if (!formAllowed(request, response, visit->token)) return;
  NameReading name = readName(formField(request, "name"), kClassNameCharacters);
  if (!name.problem.empty()) {
    answerError(response, 400, "Название класса не принято: " + name.problem + ".");
    return;
  }
  // Checked before adding, so `>=` lets the last permitted class be created and refuses the one
  // after it.
  if (store_.classesOf(visit->teacher.id).size() >= kClassesPerTeacher) {
    answerError(response, 400, "У вас уже " + std::to_string(kClassesPerTeacher) + " классов, больше нельзя.");
    return;
  }
  // A new code until one is free: with a million codes, a few tries at most.
  for (int tries = 0; tries < 100; ++tries) {
    // An empty result is taken to mean that the code is in use, and the next try draws a fresh
    // one. The salt is stored with the class and goes into the hashes of its pupils' codes, so
    // changing it later would make the codes already handed out useless.
    std::optional<RowId> id =
        store_.addClass(visit->teacher.id, name.name, newClassCode(), newCodeSalt(), utcSecondsNow());
    if (id) {
      redirect(response, "/teacher/classes/" + std::to_string(*id));
      return;
    }
  }
  answerError(response, 503, "Свободный код класса не нашёлся. Повторите.");
}

// ownClass gives the session and the class together. When it gives nothing the handler returns
// without writing, so the refusal is ownClass's to answer; the other handlers rely on this too.
void ClassSite::showClass(const httplib::Request& request, httplib::Response& response) {
  std::optional<OwnClass> own = ownClass(request, response);
  if (!own) return;
  const ClassRecord& schoolClass = own->schoolClass;
  PageFrame frame{own->visit.teacher.name, formToken(own->visit.token)};
  std::vector<PupilRecord> pupils = store_.pupilsOf(schoolClass.id);
  // The gradebook is put together anew from the store for each view, so a changed scoring or a new
  // grading shows at the next load with nothing to refresh.
  Gradebook book = makeGradebook(pupils, store_.tasksOf(schoolClass.id), store_.handInSummaries(schoolClass.id));
  // The time is taken once, so the states of the tasks and the name of the time zone on one page
  // refer to the same moment.
  int64_t now = utcSecondsNow();
  std::string link = classLink(schoolClass);
  std::string body = "<p>Код класса: <strong>" + html(schoolClass.code) + "</strong>. Учеников: " +
                     std::to_string(pupils.size()) + ". Номер класса на этом сервере: " +
                     std::to_string(schoolClass.id) + " (для tivelka class export). <a href=\"" + link +
                     "/pupils\">Ученики и их коды</a></p>\n<p class=\"noprint\">Скачать: <a href=\"" + link +
                     "/gradebook.xlsx\">ведомость xlsx</a>, <a href=\"" + link +
                     "/gradebook.csv\">ведомость CSV</a>, <a href=\"" + link +
                     "/hand-ins.zip\">последние сдачи (zip для tivelka grade)</a></p>\n";
  body += gradebookTable(schoolClass, book);
  body += "<p class=\"note\">Зелёным - зачтено полностью, жёлтым - частично, серым - не сдано. Время - "
          + html(localZoneName(now)) + ".</p>\n<h2>Задания</h2>\n<ul>\n";
  for (const TaskRecord& task : book.tasks)
    body += "<li><a href=\"" + taskLink(schoolClass, task.id) + "\">" + html(task.title) + "</a>: " +
            html(taskState(task, now)) + ", версия " + std::to_string(task.latestVersion) + "</li>\n";
  if (book.tasks.empty()) body += "<li>Заданий пока нет.</li>\n";
  body += "</ul>\n<h2>Новое задание</h2>\n" + uploadForm(link + "/tasks", frame.formToken, true) +
          "<p class=\"note\">Задание загружается закрытым: откройте его на его странице.</p>\n";
  // htmlPage takes its title as HTML, so a name from outside must be escaped by the caller, as
  // here.
  answerHtml(response, 200, htmlPage(html(schoolClass.name), body, frame));
}

void ClassSite::showPupils(const httplib::Request& request, httplib::Response& response) {
  std::optional<OwnClass> own = ownClass(request, response);
  if (!own) return;
  const ClassRecord& schoolClass = own->schoolClass;
  PageFrame frame{own->visit.teacher.name, formToken(own->visit.token)};
  std::vector<PupilRecord> pupils = store_.pupilsOf(schoolClass.id);
  std::string body = "<p><a href=\"" + classLink(schoolClass) + "\">К ведомости</a></p>\n"
                     "<table><thead><tr><th scope=\"col\">№</th><th scope=\"col\">Ученик</th>"
                     "<th scope=\"col\">Личный код</th></tr></thead><tbody>\n";
  // Each button is a small form of its own with the form token, because issuing a code changes
  // data and must be a POST. The pupil's name is shown against the full list of the class.
  for (const PupilRecord& pupil : pupils)
    body += "<tr><td>" + std::to_string(pupil.number) + "</td><td><a href=\"" +
            pupilLink(schoolClass, pupil.id) + "\">" + html(shownPupilName(pupil, pupils)) +
            "</a></td><td>" +
            postButton(pupilLink(schoolClass, pupil.id) + "/new-code", "Выдать новый код", frame.formToken) +
            "</td></tr>\n";
  if (pupils.empty()) body += "<tr><td colspan=\"3\">Учеников пока нет.</td></tr>\n";
  body += "</tbody></table>\n<h2>Добавить учеников</h2>\n<form method=\"post\" action=\"" +
          classLink(schoolClass) + "/pupils\" enctype=\"multipart/form-data\">" +
          formTokenField(frame.formToken) +
          "<label>Имена, по одному в строке (не длиннее " + std::to_string(kPupilNameCharacters) +
          " знаков; в классе не больше " + std::to_string(kPupilsPerClass) +
          " учеников)<br><textarea name=\"names\" rows=\"15\" cols=\"50\" required></textarea></label>"
          "<button type=\"submit\">Добавить и выдать коды</button></form>\n";
  answerHtml(response, 200, htmlPage("Ученики: " + html(schoolClass.name), body, frame));
}

// The list is taken whole or not at all: the names are read and checked first, then the limit,
// then the codes are made, and the store is called once for all of them. An error before that call
// leaves the class as it was.
void ClassSite::addPupils(const httplib::Request& request, httplib::Response& response) {
  std::optional<OwnClass> own = ownClassForm(request, response);
  if (!own) return;
  const ClassRecord& schoolClass = own->schoolClass;
  std::vector<std::string> names;
  std::string text = formField(request, "names");
  std::size_t lineNumber = 0;
  // Walks the text line by line, `at` being the start of the next line. For "ab\ncd" (5 bytes) the
  // first line ends at 2 and the next starts at 3; it ends at 5, and `at` becomes 6 and stops the
  // loop. "ab\n" gives one more, empty line, which is skipped below.
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // Counted before blank lines are skipped, so the number in an error is the line the teacher
    // sees in the field.
    ++lineNumber;
    // Browsers send the lines of a text field ending in CR LF; without this the CR would become
    // part of the name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    NameReading name = readName(line, kPupilNameCharacters);
    if (!name.problem.empty()) {
      answerError(response, 400, "Строка " + std::to_string(lineNumber) + ": " + name.problem +
                                     ". Никто не добавлен.");
      return;
    }
    names.push_back(name.name);
  }
  if (names.empty()) {
    answerError(response, 400, "Список пуст: ни одного имени.");
    return;
  }
  // Counts those already in the class together with the new ones: with three places left, three
  // names are accepted and four are refused as a whole.
  if (store_.pupilCount(schoolClass.id) + names.size() > kPupilsPerClass) {
    answerError(response, 400, "В классе может быть не больше " + std::to_string(kPupilsPerClass) +
                                   " учеников. Никто не добавлен.");
    return;
  }
  std::vector<std::string> codes;
  std::vector<PupilDraft> drafts;
  for (const std::string& name : names) {
    std::string code = newPersonalCode();
    // codeDigits is dereferenced without a test, which relies on newPersonalCode giving a code
    // with exactly kPersonalCodeDigits digits. If its format changes, codeDigits has to follow.
    // The class's salt goes into the hash.
    std::optional<std::string> hash =
        personalCodeHash(*codeDigits(code, kPersonalCodeDigits), schoolClass.codeSalt);
    if (!hash) throw StoreError("хеш кода не вычислен: нет памяти");
    // `codes` and `drafts` grow together, so the same index means the same pupil in both. The
    // plain code stays in memory for the slips; the draft takes only its hash.
    codes.push_back(code);
    drafts.push_back({name, *hash});
  }
  // Twelve random digits twice in one class: one in a hundred million for a full
  // class; the teacher is asked to send the list again.
  std::optional<std::vector<RowId>> ids = store_.addPupils(schoolClass.id, drafts);
  if (!ids) {
    answerError(response, 503, "Два кода совпали. Отправьте список ещё раз.");
    return;
  }
  // Read after the adding, so the names on the slips are worked out with the new pupils already in
  // the class.
  std::vector<PupilRecord> classmates = store_.pupilsOf(schoolClass.id);
  std::vector<std::pair<PupilRecord, std::string>> slips;
  // The ids are taken to come back in the order of the drafts; only then does codes[i] belong to
  // pupil i. The records are read back because a draft holds no more than a name and a hash.
  for (std::size_t i = 0; i < ids->size(); ++i)
    if (std::optional<PupilRecord> pupil = store_.pupil((*ids)[i])) slips.emplace_back(*pupil, codes[i]);
  PageFrame frame{own->visit.teacher.name, formToken(own->visit.token)};
  // Answered with a page rather than a redirect, unlike most other forms here: the plain codes
  // exist only during this request, and a redirect would lose them.
  answerHtml(response, 200,
             htmlPage("Коды учеников: " + html(schoolClass.name),
                      slipsPage(schoolClass, siteAddress(request), slips, classmates), frame));
}

void ClassSite::newPupilCode(const httplib::Request& request, httplib::Response& response) {
  std::optional<OwnClass> own = ownClassForm(request, response);
  if (!own) return;
  std::optional<RowId> pupilId = pathNumber(request, 2);
  std::optional<PupilRecord> pupil = pupilId ? store_.pupil(*pupilId) : std::nullopt;
  // Pupils are found by a number that is not tied to a class, so the class is compared here.
  // Otherwise a pupil's number from another class would work under this class's address.
  if (!pupil || pupil->classId != own->schoolClass.id) {
    answerError(response, 404, "Такого ученика в классе нет.");
    return;
  }
  std::string code = newPersonalCode();
  std::optional<std::string> hash =
      personalCodeHash(*codeDigits(code, kPersonalCodeDigits), own->schoolClass.codeSalt);
  // Without a hash the store is not called, so the pupil's stored code stays. The new code is
  // shown only after the store has accepted its hash.
  if (!hash || !store_.replacePupilCode(pupil->id, *hash)) {
    answerError(response, 503, "Новый код не выдан. Повторите.");
    return;
  }
  PageFrame frame{own->visit.teacher.name, formToken(own->visit.token)};
  answerHtml(response, 200,
             htmlPage("Новый код",
                      "<p>Старый код больше не действует, вход по нему закрыт.</p>\n" +
                          slipsPage(own->schoolClass, siteAddress(request), {{*pupil, code}},
                                    store_.pupilsOf(own->schoolClass.id)),
                      frame));
}

// Shows the pupil's hand-ins with their results, cases and programs. Results come from the stored
// grading; nothing is run again here.
void ClassSite::showPupil(const httplib::Request& request, httplib::Response& response) {
  std::optional<OwnClass> own = ownClass(request, response);
  if (!own) return;
  const ClassRecord& schoolClass = own->schoolClass;
  std::optional<RowId> pupilId = pathNumber(request, 2);
  std::optional<PupilRecord> pupil = pupilId ? store_.pupil(*pupilId) : std::nullopt;
  if (!pupil || pupil->classId != schoolClass.id) {
    answerError(response, 404, "Такого ученика в классе нет.");
    return;
  }
  PageFrame frame{own->visit.teacher.name, formToken(own->visit.token)};
  // Tasks by id, so that a hand-in finds its title without a query of its own.
  std::map<RowId, TaskRecord> tasks;
  for (TaskRecord& task : store_.tasksOf(schoolClass.id)) tasks[task.id] = task;
  std::vector<HandInRecord> handIns = store_.handInsOf(pupil->id, std::nullopt);
  std::string body = "<p><a href=\"" + classLink(schoolClass) + "\">К ведомости</a></p>\n<p>Сдач: " +
                     std::to_string(handIns.size()) + ".</p>\n";
  for (const HandInRecord& handIn : handIns) {
    auto task = tasks.find(handIn.taskId);
    if (task == tasks.end()) continue;
    const GradingRecord& grading = handIn.grading;
    body += "<section>\n<h2>" + html(task->second.title) + ", " + moment(handIn.submitted) + "</h2>\n<p>" +
            std::to_string(grading.points) + " из " + std::to_string(grading.total) + " баллов" +
            (grading.mark.empty() ? std::string() : ", оценка " + html(grading.mark)) +
            " (по версии " + std::to_string(grading.versionNumber) + " задания)</p>\n";
    if (!grading.unusable.empty()) body += paragraph("error", "Не проверена: " + grading.unusable);
    // The names of the cases are taken from the version the hand-in was graded by, not the latest
    // one, whose cases may differ in number or order.
    std::optional<TaskVersionRecord> version = store_.taskVersion(grading.versionId);
    std::shared_ptr<const GradeTask> graded = version ? taskFiles_.task(*version) : nullptr;
    // When the version or its file cannot be read, or the program could not be checked, the table
    // is left out; the points above come from the grading and stay.
    if (graded && grading.unusable.empty()) {
      body += "<table><thead><tr><th scope=\"col\">Случай</th><th scope=\"col\">Итог</th>"
              "<th scope=\"col\">Причина</th><th scope=\"col\">Шагов</th></tr></thead><tbody>\n";
      // Results and cases are paired by position, and the loop stops at the end of the shorter
      // list, so neither is read past its end.
      for (std::size_t i = 0; i < grading.cases.size() && i < graded->cases.size(); ++i) {
        const CaseResult& result = grading.cases[i];
        body += "<tr><td>" + html(graded->cases[i].name) + (graded->cases[i].sample ? " (пример)" : "") +
                "</td><td class=\"" + (result.passed ? "passed" : "partly") + "\">" +
                (result.passed ? "зачтено" : "не зачтено") + "</td><td>" + html(result.reason) +
                "</td><td>" + std::to_string(result.steps) + "</td></tr>\n";
      }
      body += "</tbody></table>\n";
    }
    // An image has no source text, so its bytes are turned into memory cells and disassembled.
    // Bytes that do not form an image give a listing of empty memory instead of an error.
    body += handIn.kind == ProgramKind::image
                ? "<p>Образ памяти, как его показывает листинг:</p>\n" +
                      sourceListing(disassembleMemory(memoryFromImageBytes(handIn.program).value_or(MemoryCells{})))
                : "<p>Исходный текст:</p>\n" + sourceListing(handIn.program);
    body += "</section>\n";
  }
  answerHtml(response, 200,
             htmlPage(html(shownPupilName(*pupil, store_.pupilsOf(schoolClass.id))), body, frame));
}

void ClassSite::uploadTask(const httplib::Request& request, httplib::Response& response) {
  std::optional<OwnClass> own = ownClassForm(request, response);
  if (!own) return;
  // The limit comes before the file is read, so a full class is refused without parsing anything.
  if (store_.tasksOf(own->schoolClass.id).size() >= kTasksPerClass) {
    answerError(response, 400, "В классе уже " + std::to_string(kTasksPerClass) + " заданий, больше нельзя.");
    return;
  }
  UploadedTask uploaded = uploadedTask(request);
  if (!uploaded.task) {
    answerError(response, 400, uploaded.error);
    return;
  }
  // The title comes from the parsed task, while the file is stored as it was sent. The redirect
  // leads to the task's page, where the teacher opens it.
  RowId task = store_.addTask(own->schoolClass.id, uploaded.task->title, scoringField(request),
                              uploaded.file, utcSecondsNow());
  redirect(response, taskLink(own->schoolClass, task));
}

// Empty both when the latest version is not found and when its file cannot be parsed. Callers
// differ: showTask still draws the rest of its page, regradeTask refuses. The version is moved
// into the result only after the task has been read from it.
std::optional<ClassSite::OpenTask> ClassSite::readTask(const TaskRecord& task) {
  std::optional<TaskVersionRecord> version = store_.taskVersion(task.latestVersionId);
  if (!version) return std::nullopt;
  std::shared_ptr<const GradeTask> graded = taskFiles_.task(*version);
  if (!graded) return std::nullopt;
  return OpenTask{task, std::move(*version), std::move(graded)};
}

namespace {

// The class's task that the path's second number names.
std::optional<TaskRecord> classTask(ClassStore& store, const ClassRecord& schoolClass,
                                    const httplib::Request& request, httplib::Response& response) {
  std::optional<RowId> taskId = pathNumber(request, 2);
  std::optional<TaskRecord> task = taskId ? store.task(*taskId) : std::nullopt;
  // Writes the 404 itself, so callers just return. A task of another class is answered exactly
  // like one that does not exist.
  if (!task || task->classId != schoolClass.id) {
    answerError(response, 404, "Такого задания в классе нет.");
    return std::nullopt;
  }
  return task;
}

// An unset time gives an empty field, which setTaskTimes reads back as no time, so saving the
// schedule unchanged leaves unset times unset. The name and label are put in unescaped and must be
// literals.
std::string timeField(const char* name, const char* label, std::optional<int64_t> value) {
  return std::string("<label>") + label + " <input type=\"datetime-local\" name=\"" + name +
         "\" value=\"" + (value ? html(localTimeFieldText(*value)) : std::string()) + "\"></label>";
}

}  // namespace

void ClassSite::showTask(const httplib::Request& request, httplib::Response& response) {
  std::optional<OwnClass> own = ownClass(request, response);
  if (!own) return;
  std::optional<TaskRecord> task = classTask(store_, own->schoolClass, request, response);
  if (!task) return;
  // May be empty for a file this program cannot read. The page is shown all the same, so the
  // teacher can still download the file or upload a new version.
  std::optional<OpenTask> read = readTask(*task);
  PageFrame frame{own->visit.teacher.name, formToken(own->visit.token)};
  int64_t now = utcSecondsNow();
  std::string link = taskLink(own->schoolClass, task->id);
  // Hand-ins whose grading is not by the latest version. The regrade button appears only when
  // there are some.
  std::size_t stale = store_.handInsNotGradedOn(task->id, task->latestVersionId).size();
  // Three forms post to the same /times address, and the hidden `action` tells them apart: open
  // and close are single buttons, schedule sends both time fields. The values must match those in
  // setTaskTimes.
  std::string body = "<p><a href=\"" + classLink(own->schoolClass) + "\">К ведомости</a></p>\n<p>Сейчас: <strong>" +
                     html(taskState(*task, now)) + "</strong>. Открывается: " + moment(task->opensAt) +
                     ", закрывается: " + moment(task->closesAt) + " (время " + html(localZoneName(now)) +
                     ").</p>\n<p>" +
                     postButton(link + "/times", "Открыть сейчас", frame.formToken,
                                "<input type=\"hidden\" name=\"action\" value=\"open\">") +
                     " " +
                     postButton(link + "/times", "Закрыть сейчас", frame.formToken,
                                "<input type=\"hidden\" name=\"action\" value=\"close\">") +
                     "</p>\n<form method=\"post\" action=\"" + link + "/times\">" + formTokenField(frame.formToken) +
                     "<input type=\"hidden\" name=\"action\" value=\"schedule\"><fieldset><legend>По расписанию "
                     "(пустое поле - без срока)</legend>" +
                     timeField("opens", "Открыть", task->opensAt) + timeField("closes", "Закрыть", task->closesAt) +
                     "<button type=\"submit\">Сохранить сроки</button></fieldset></form>\n<form method=\"post\" action=\"" +
                     link + "/scoring\">" + formTokenField(frame.formToken) + scoringSelect(task->scoring) +
                     "<button type=\"submit\">Сохранить</button></form>\n<h2>Версии</h2>\n<ul>\n";
  // Versions are numbered from 1 up to the latest, so the links are written from the numbers
  // without reading the versions.
  for (int number = 1; number <= task->latestVersion; ++number)
    body += "<li>Версия " + std::to_string(number) + (number == task->latestVersion ? " (действует)" : "") +
            ": <a href=\"" + link + "/versions/" + std::to_string(number) + "/task.toml\">файл задания</a></li>\n";
  body += "</ul>\n";
  if (stale > 0)
    body += "<p>" + std::to_string(stale) + " сдач проверены по прежним версиям и сохраняют их итоги. " +
            postButton(link + "/regrade", "Перепроверить по версии " + std::to_string(task->latestVersion),
                       frame.formToken) + "</p>\n";
  body += uploadForm(link + "/version", frame.formToken, false);
  body += read ? taskSummary(*read->graded) : paragraph("error", "Файл задания не читается этой программой.");
  answerHtml(response, 200, htmlPage(html(task->title), body, frame));
}

void ClassSite::uploadTaskVersion(const httplib::Request& request, httplib::Response& response) {
  std::optional<OwnClass> own = ownClassForm(request, response);
  if (!own) return;
  std::optional<TaskRecord> task = classTask(store_, own->schoolClass, request, response);
  if (!task) return;
  // Since versions are numbered from 1, the latest number is also their count. The cast is there
  // to compare an int with an unsigned limit.
  if (static_cast<std::size_t>(task->latestVersion) >= kVersionsPerTask) {
    answerError(response, 400, "У задания уже " + std::to_string(kVersionsPerTask) + " версий, больше нельзя.");
    return;
  }
  UploadedTask uploaded = uploadedTask(request);
  if (!uploaded.task) {
    answerError(response, 400, uploaded.error);
    return;
  }
  // Nothing is regraded here. Earlier hand-ins keep their results and are counted on the task's
  // page as graded by an older version until the teacher starts regradeTask.
  store_.addTaskVersion(task->id, uploaded.task->title, uploaded.file, utcSecondsNow());
  redirect(response, taskLink(own->schoolClass, task->id));
}

void ClassSite::setTaskTimes(const httplib::Request& request, httplib::Response& response) {
  std::optional<OwnClass> own = ownClassForm(request, response);
  if (!own) return;
  std::optional<TaskRecord> task = classTask(store_, own->schoolClass, request, response);
  if (!task) return;
  int64_t now = utcSecondsNow();
  std::string action = formField(request, "action");
  // Starting from the stored times means that an action changes only what it has to; the other
  // time is written back as it was.
  std::optional<int64_t> opens = task->opensAt, closes = task->closesAt;
  if (action == "open") {
    // An open task keeps its opening time; otherwise it opens now. A closing time already past is
    // dropped, or the task would stay closed; one still ahead remains. At 1000, a task with
    // opening 2000 and closing 900 gets opening 1000 and no closing.
    opens = task->openAt(now) ? task->opensAt : std::optional<int64_t>(now);
    if (closes && *closes <= now) closes.reset();
  } else if (action == "close") {
    closes = now;
  } else if (action == "schedule") {
    // Tells an empty field from a bad one: empty clears the time and succeeds, while text that is
    // not a time leaves it empty and fails. Only the local copies change, so a refusal saves
    // nothing.
    auto moment = [&](const char* field, std::optional<int64_t>& into) {
      std::string text = formField(request, field);
      if (text.empty()) {
        into.reset();
        return true;
      }
      into = utcOfLocalTime(text);
      return into.has_value();
    };
    if (!moment("opens", opens) || !moment("closes", closes)) {
      answerError(response, 400, "Дата или время не поняты: нужно ГГГГ-ММ-ДД ЧЧ:ММ.");
      return;
    }
    // Equal times are refused as well, since the task would be open for no time. With one of the
    // two missing there is nothing to compare.
    if (opens && closes && *closes <= *opens) {
      answerError(response, 400, "Задание закрывается раньше, чем открывается.");
      return;
    }
  } else {
    answerError(response, 400, "Неизвестное действие.");
    return;
  }
  store_.setTaskTimes(task->id, opens, closes);
  redirect(response, taskLink(own->schoolClass, task->id));
}

void ClassSite::setTaskScoring(const httplib::Request& request, httplib::Response& response) {
  std::optional<OwnClass> own = ownClassForm(request, response);
  if (!own) return;
  std::optional<TaskRecord> task = classTask(store_, own->schoolClass, request, response);
  if (!task) return;
  // Changes only the rule for picking the counted hand-in; no program is run and no grading is
  // touched.
  store_.setTaskScoring(task->id, scoringField(request));
  redirect(response, taskLink(own->schoolClass, task->id));
}

void ClassSite::regradeTask(const httplib::Request& request, httplib::Response& response) {
  std::optional<OwnClass> own = ownClassForm(request, response);
  if (!own) return;
  std::optional<TaskRecord> task = classTask(store_, own->schoolClass, request, response);
  if (!task) return;
  std::optional<OpenTask> read = readTask(*task);
  if (!read) {
    answerError(response, 400, "Файл задания не читается этой программой.");
    return;
  }
  // Each grading is stored as soon as it is made, and the list holds only hand-ins not yet graded
  // by this version. After an interruption the finished ones are kept, and pressing the button
  // again continues with the rest.
  for (const HandInRecord& handIn : store_.handInsNotGradedOn(task->id, read->version.id)) {
    HandedProgram program{handIn.kind, handIn.program};
    GradingRecord grading;
    // The grading runs through grading_, which may refuse and return false when it is busy. The
    // lambda writes into `grading` by reference, so this relies on run returning only after the
    // lambda has finished.
    bool ran = grading_.run([&] { grading = gradeHandIn(*read->graded, read->version, program, utcSecondsNow()); });
    if (!ran) {
      answerError(response, 503, "Сервер занят проверкой сдач. Перепроверка прервана; нажмите кнопку ещё раз.");
      return;
    }
    store_.addGrading(handIn.id, grading);
  }
  redirect(response, taskLink(own->schoolClass, task->id));
}

void ClassSite::downloadTaskFile(const httplib::Request& request, httplib::Response& response) {
  std::optional<OwnClass> own = ownClass(request, response);
  if (!own) return;
  std::optional<TaskRecord> task = classTask(store_, own->schoolClass, request, response);
  if (!task) return;
  std::optional<RowId> number = pathNumber(request, 3);
  // The number from the address is capped at 1048576 before it is narrowed to int, so 5000000000
  // is looked up as 1048576 instead of turning into some other version's number.
  std::optional<TaskVersionRecord> version =
      number ? store_.taskVersionNumbered(task->id, static_cast<int>(std::min<RowId>(*number, 1 << 20)))
             : std::nullopt;
  if (!version) {
    answerError(response, 404, "Такой версии задания нет.");
    return;
  }
  // Two file names are given: a plain one of Latin letters and numbers, such as task-7-v2.toml,
  // and a readable one from the title, which may be in Russian and passes through safeFileName
  // first.
  answerDownload(response, version->file, "application/toml; charset=utf-8",
                 "task-" + std::to_string(task->id) + "-v" + std::to_string(version->number) + ".toml",
                 safeFileName(task->title) + " v" + std::to_string(version->number) + ".toml");
}

void ClassSite::exportCsv(const httplib::Request& request, httplib::Response& response) {
  std::optional<OwnClass> own = ownClass(request, response);
  if (!own) return;
  const ClassRecord& schoolClass = own->schoolClass;
  // Built from the same three reads as the table in showClass, so the file and the page follow the
  // same rules for counting.
  Gradebook book = makeGradebook(store_.pupilsOf(schoolClass.id), store_.tasksOf(schoolClass.id),
                                 store_.handInSummaries(schoolClass.id));
  answerDownload(response, classGradebookCsv(book), "text/csv; charset=utf-8",
                 "class-" + std::to_string(schoolClass.id) + ".csv", safeFileName(schoolClass.name) + ".csv");
}

void ClassSite::exportXlsx(const httplib::Request& request, httplib::Response& response) {
  std::optional<OwnClass> own = ownClass(request, response);
  if (!own) return;
  const ClassRecord& schoolClass = own->schoolClass;
  Gradebook book = makeGradebook(store_.pupilsOf(schoolClass.id), store_.tasksOf(schoolClass.id),
                                 store_.handInSummaries(schoolClass.id));
  std::string error;
  std::optional<std::string> bytes = classGradebookXlsx(book, schoolClass.name, utcSecondsNow(), error);
  // The details go to the server's error output and the teacher gets a general message. The
  // download is written only once the whole workbook exists, so a failure does not send part of a
  // file.
  if (!bytes) {
    std::fprintf(stderr, "ведомость xlsx: %s\n", error.c_str());
    answerError(response, 500, "Ведомость не создалась. Повторите позже.");
    return;
  }
  answerDownload(response, *bytes, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                 "class-" + std::to_string(schoolClass.id) + ".xlsx", safeFileName(schoolClass.name) + ".xlsx");
}

void ClassSite::exportZip(const httplib::Request& request, httplib::Response& response) {
  std::optional<OwnClass> own = ownClass(request, response);
  if (!own) return;
  const ClassRecord& schoolClass = own->schoolClass;
  std::vector<ExportedTask> tasks;
  // Each task goes with the file of its latest version. A task whose version is not found stays in
  // the list with no file text, so one missing version does not stop the export here.
  for (TaskRecord& task : store_.tasksOf(schoolClass.id)) {
    std::optional<TaskVersionRecord> version = store_.taskVersion(task.latestVersionId);
    tasks.push_back({task, version ? version->file : std::string()});
  }
  std::string error;
  // Only the latest hand-ins are packed, whatever the task's scoring says, so the archive can
  // differ from the results counted in the gradebook.
  std::optional<std::string> bytes =
      latestHandInsZip(tasks, store_.pupilsOf(schoolClass.id), store_.latestHandIns(schoolClass.id), error);
  if (!bytes) {
    std::fprintf(stderr, "архив сдач: %s\n", error.c_str());
    answerError(response, 500, "Архив не создался. Повторите позже.");
    return;
  }
  answerDownload(response, *bytes, "application/zip", "class-" + std::to_string(schoolClass.id) + ".zip",
                 safeFileName(schoolClass.name) + ".zip");
}

}  // namespace tivelka

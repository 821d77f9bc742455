// The pupils' JSON requests under /api/class/: what the browser version's "Класс"
// panel and "tivelka class submit" send. docs/developing.md gives every request and
// answer; each error is {"error": "a sentence in Russian"} with its status.

#include <nlohmann/json.hpp>

#include <charconv>

#include "base/source_text.h"
#include "class/class_limits.h"
#include "class/class_secrets.h"
#include "class/class_site.h"
#include "class/http_transport.h"
#include "platform/wall_clock.h"

namespace tivelka {
namespace {

using nlohmann::json;

// How long a sign-in turned away for a busy server is told to wait.
constexpr int kBusySignInSeconds = 2;

void answer(httplib::Response& response, int status, const json& body) {
  // Outside text may hold bytes that are no UTF-8: they are replaced, never thrown at.
  answerJson(response, status, body.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Only writes the answer and doesn't end the request: the caller must return straight after, or a
// later answer would replace this one.
void fail(httplib::Response& response, int status, const std::string& message) {
  answer(response, status, json{{"error", message}});
}

std::string versionText() { return TIVELKA_VERSION; }

// The body as a JSON object, or nothing after answering why not.
std::optional<json> jsonBody(const httplib::Request& request, httplib::Response& response) {
  std::string type = request.get_header_value("Content-Type");
  // Compares just the 16 characters of "application/json", so "application/json; charset=utf-8"
  // passes, while a missing header reads as an empty string and gets 415.
  if (type.compare(0, 16, "application/json") != 0) {
    fail(response, 415, "Запрос должен быть в JSON (Content-Type: application/json).");
    return std::nullopt;
  }
  // With the last argument false the parser doesn't throw: broken JSON comes back as a discarded
  // value, which the next test catches together with valid JSON that is an array, a number or a
  // string.
  json body = json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    fail(response, 400, "Запрос не понят: это не объект JSON.");
    return std::nullopt;
  }
  return body;
}

// A string field, or nothing (also for another type).
std::optional<std::string> stringField(const json& body, const char* name) {
  auto found = body.find(name);
  if (found == body.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Sign-in and hello both describe the pupil through this function, so the browser gets one shape
// from either. A braced list whose items are all pairs starting with a string becomes a JSON
// object, not an array.
json pupilJson(const PupilRecord& pupil, const ClassRecord& schoolClass) {
  return {{"name", pupil.name}, {"number", pupil.number}, {"className", schoolClass.name},
          {"classCode", schoolClass.code}};
}

// A hand-in as the pupil may see it: the sample cases' reasons, only counts of the others.
json handInJson(const HandInRecord& handIn, const GradeTask* task) {
  const GradingRecord& grading = handIn.grading;
  json samples = json::array();
  std::size_t hidden = 0, hiddenPassed = 0;
  // Results and cases are paired by position alone, so the task must be the version the hand-in
  // was graded on. A result without a matching case counts as hidden. With five results of which
  // the first two are samples, two go out with reasons and three are counted; with a null task all
  // five are only counted.
  for (std::size_t i = 0; i < grading.cases.size(); ++i) {
    const CaseResult& result = grading.cases[i];
    bool sample = task && i < task->cases.size() && task->cases[i].sample;
    if (sample) {
      samples.push_back({{"name", task->cases[i].name}, {"passed", result.passed}, {"reason", result.reason}});
    } else {
      ++hidden;
      if (result.passed) ++hiddenPassed;
    }
  }
  // A program that couldn't be used is not "all passed" even where its points equal the total, as
  // with 0 of 0.
  return {{"id", handIn.id},
          {"taskId", handIn.taskId},
          {"kind", handIn.kind == ProgramKind::image ? "image" : "source"},
          {"submitted", handIn.submitted},
          {"submittedText", localTimeText(handIn.submitted)},
          {"versionNumber", grading.versionNumber},
          {"points", grading.points},
          {"total", grading.total},
          {"mark", grading.mark},
          {"allPassed", grading.unusable.empty() && grading.points == grading.total},
          {"unusable", grading.unusable},
          {"samples", samples},
          {"hiddenCases", {{"passed", hiddenPassed}, {"total", hidden}}}};
}

// The program of a check or a hand-in: {"source": TEXT} or {"image": BASE64}; or
// nothing after answering why not.
std::optional<HandedProgram> programOfRequest(const json& body, httplib::Response& response) {
  std::optional<std::string> source = stringField(body, "source");
  std::optional<std::string> image = stringField(body, "image");
  // Equal presence means both fields or neither, and each is refused. A field of another type
  // counts as absent, so a numeric source beside a string image is read as an image.
  if (source.has_value() == image.has_value()) {
    fail(response, 400, "Нужна программа: поле source (исходный текст) или image (образ памяти в base64).");
    return std::nullopt;
  }
  ProgramReading reading;
  if (source) {
    reading = sourceOfText(*source);
  } else if (std::optional<std::string> bytes = bytesOfBase64(*image)) {
    reading = imageOfBytes(*bytes);
  } else {
    fail(response, 400, "Образ памяти не в base64.");
    return std::nullopt;
  }
  // Both readers report failure in the same way, by leaving the program empty. The problem text is
  // set into the middle of a sentence, so it has to read as a clause without its own full stop.
  if (!reading.program) {
    fail(response, reading.tooLong ? 413 : 422, "Программа не принята: " + reading.problem + ".");
    return std::nullopt;
  }
  return reading.program;
}

}  // namespace

void ClassSite::installPupilApi(httplib::Server& server) {
  // Whatever the method, the JSON requests check the Origin first.
  server.Get("/api/class/hello", routeTo(this, &ClassSite::pupilHello));
  server.Post("/api/class/sign-in", routeTo(this, &ClassSite::pupilSignIn));
  server.Post("/api/class/sign-out", routeTo(this, &ClassSite::pupilSignOut));
  server.Get("/api/class/tasks", routeTo(this, &ClassSite::pupilTasks));
  // The digits in brackets are group 1 of the match, which the handlers fetch with
  // pathNumber(request, 1). The pattern sets no limit on their count, so the handlers also deal
  // with getting no number back.
  server.Post(R"(/api/class/tasks/(\d+)/check)", routeTo(this, &ClassSite::pupilCheck));
  server.Post(R"(/api/class/tasks/(\d+)/hand-in)", routeTo(this, &ClassSite::pupilHandIn));
  server.Get("/api/class/hand-ins", routeTo(this, &ClassSite::pupilHandIns));
  server.Get(R"(/api/class/hand-ins/(\d+))", routeTo(this, &ClassSite::pupilHandInOne));
}

namespace {

// A JSON request from another site is refused whatever it asks; one that changes
// something must name its origin.
bool originAllowed(bool sameOrigin, const httplib::Request& request, httplib::Response& response) {
  bool changes = request.method != "GET" && request.method != "HEAD";
  // A GET without an Origin header passes when sameOrigin is true, but a POST without one gets 403
  // even then.
  if (sameOrigin && (!changes || request.has_header("Origin"))) return true;
  fail(response, 403, "Запрос пришёл с другого сайта.");
  return false;
}

}  // namespace

// Answers 200 whether or not the pupil is signed in, unlike the requests that go through
// signedInPupil and get 401, so a page can ask about its state without meeting an error.
void ClassSite::pupilHello(const httplib::Request& request, httplib::Response& response) {
  if (!originAllowed(sameOrigin(request), request, response)) return;
  json body = {{"server", "tivelka-class"}, {"version", versionText()}, {"signedIn", false}};
  if (std::optional<PupilVisit> visit = pupilVisit(request)) {
    body["signedIn"] = true;
    body["pupil"] = pupilJson(visit->pupil, visit->schoolClass);
  }
  answer(response, 200, body);
}

void ClassSite::pupilSignIn(const httplib::Request& request, httplib::Response& response) {
  if (!originAllowed(sameOrigin(request), request, response)) return;
  std::optional<json> body = jsonBody(request, response);
  if (!body) return;
  std::optional<std::string> classCode = stringField(*body, "classCode");
  std::optional<std::string> personalCode = stringField(*body, "personalCode");
  if (!classCode || !personalCode) {
    fail(response, 400, "Нужны поля classCode и personalCode.");
    return;
  }
  // The same sentence and status serve an unknown class and a wrong personal code, so the wording
  // doesn't tell which of the two was wrong.
  const std::string refused = "Неверный код класса или личный код.";
  std::optional<std::string> classDigits = codeDigits(*classCode, kClassCodeDigits);
  // The class is looked up by the form shownClassCode gives to the digits, not by the text as
  // typed. Text that yields no digits ends in the same refusal as an unknown code.
  std::optional<ClassRecord> schoolClass =
      classDigits ? store_.classByCode(shownClassCode(*classDigits)) : std::nullopt;
  if (!schoolClass) {
    fail(response, 401, refused);
    return;
  }
  // The turn comes first, so that a sign-in turned away for a busy server costs the
  // class no attempt of its throttle.
  SignInThrottle::Decision decision;
  std::optional<std::string> digits = codeDigits(*personalCode, kPersonalCodeDigits);
  std::optional<std::string> hash;
  // The lambda fills decision and hash by reference, and they are read right after run returns.
  // The throttle is asked before hashing, so a refused attempt does no hashing work. A malformed
  // personal code still goes through attempt; it merely leaves the hash empty and is turned down
  // below like a wrong code.
  bool turn = signInTurns_.run([&] {
    decision = classThrottle_.attempt(schoolClass->id, utcSecondsNow());
    if (decision.allowed && digits) hash = personalCodeHash(*digits, schoolClass->codeSalt);
  });
  // This test must stay ahead of the one on decision: when no turn was given the lambda hasn't run
  // and decision holds nothing from the throttle.
  if (!turn) {
    response.set_header("Retry-After", std::to_string(kBusySignInSeconds));
    fail(response, 503, "Сейчас входят слишком многие. Повторите вход через несколько секунд.");
    return;
  }
  // The wait is given three times: in the standard header, in the sentence for the pupil and as a
  // number for the program that sent the request.
  if (!decision.allowed) {
    response.set_header("Retry-After", std::to_string(decision.retryAfter));
    answer(response, 429,
           json{{"error", "Слишком много неудачных попыток входа в этот класс. Повторите через " +
                              std::to_string(decision.retryAfter) + " с."},
                {"retryAfter", decision.retryAfter}});
    return;
  }
  // The hash was made with this class's salt, so it can only be matched among the pupils of the
  // same class.
  std::optional<PupilRecord> pupil = hash ? store_.pupilByCode(schoolClass->id, *hash) : std::nullopt;
  if (!pupil) {
    fail(response, 401, refused);
    return;
  }
  // Reported only once the pupil is found; doing it earlier would let a wrong personal code count
  // as a success.
  classThrottle_.succeeded(schoolClass->id);
  // The session and its cookie get the same lifetime. The cookie carries the token itself, while
  // sign-out finds the session by the token's hash. Its path limits it to requests under
  // /api/class/.
  std::string token = startSession(SessionKind::pupil, pupil->id, kPupilSessionSeconds);
  setCookie(response, request, kPupilCookie, token, "/api/class/", kPupilSessionSeconds);
  answer(response, 200, json{{"pupil", pupilJson(*pupil, *schoolClass)}});
}

void ClassSite::pupilSignOut(const httplib::Request& request, httplib::Response& response) {
  if (!originAllowed(sameOrigin(request), request, response)) return;
  // Without a valid session there is nothing to remove, yet the cookie is still cleared and the
  // answer is still 200, so signing out twice does no harm.
  if (std::optional<PupilVisit> visit = pupilVisit(request)) store_.removeSession(tokenHash(visit->token));
  // Name and path must equal those used at sign-in, since a browser treats a cookie with another
  // path as a different one and would keep the old.
  setCookie(response, request, kPupilCookie, "", "/api/class/", 0);
  answer(response, 200, json{{"signedIn", false}});
}

void ClassSite::pupilTasks(const httplib::Request& request, httplib::Response& response) {
  std::optional<PupilVisit> visit = signedInPupil(request, response);
  if (!visit) return;
  // One reading of the clock serves the whole list, so all tasks are judged open or closed at the
  // same moment.
  int64_t now = utcSecondsNow();
  json tasks = json::array();
  for (const TaskRecord& task : store_.tasksOf(visit->schoolClass.id)) {
    if (!task.openAt(now)) continue;
    // A task that can't be read is left out and the others are still listed; asking for that task
    // by its number gives 500 in pupilTask.
    std::optional<OpenTask> read = readTask(task);
    if (!read) continue;
    const GradeTask& graded = *read->graded;
    json samples = json::array();
    // Keys and boards go out for sample cases only. The rest appear as a number: seven cases with
    // two samples give hiddenCases 5.
    for (const GradeCase& sample : graded.cases)
      if (sample.sample) samples.push_back({{"name", sample.name}, {"keys", sample.keys}, {"board", sample.boardLines}});
    json item = {{"id", task.id},
                 {"title", task.title},
                 {"statement", graded.statement},
                 {"scoring", task.scoring == Scoring::last ? "last" : "best"},
                 {"totalPoints", graded.totalPoints()},
                 {"samples", samples},
                 {"hiddenCases", graded.cases.size() - graded.sampleCases()},
                 {"closes", task.closesAt ? json(*task.closesAt) : json(nullptr)},
                 {"closesText", task.closesAt ? json(localTimeText(*task.closesAt)) : json(nullptr)},
                 {"handIns", store_.handInCount(visit->pupil.id, task.id)}};
    tasks.push_back(std::move(item));
  }
  answer(response, 200, json{{"tasks", tasks}});
}

// Turns the task number in the path into an open, readable task of the pupil's own class. An empty
// result means the error is already answered, so the caller must only return.
std::optional<ClassSite::OpenTask> ClassSite::pupilTask(const PupilVisit& visit,
                                                        const httplib::Request& request,
                                                        httplib::Response& response) {
  std::optional<RowId> taskId = pathNumber(request, 1);
  std::optional<TaskRecord> task = taskId ? store_.task(*taskId) : std::nullopt;
  // A task of another class gets the same 404 as one that doesn't exist. This comes before the
  // opening times are tested, so a closed task of another class isn't reported as closed.
  if (!task || task->classId != visit.schoolClass.id) {
    fail(response, 404, "Такого задания нет.");
    return std::nullopt;
  }
  if (!task->openAt(utcSecondsNow())) {
    fail(response, 403, "Задание сейчас закрыто.");
    return std::nullopt;
  }
  std::optional<OpenTask> read = readTask(*task);
  // The empty value is returned below after the 500, so callers stop here just as after the
  // earlier refusals.
  if (!read) fail(response, 500, "Задание не читается; скажите учителю.");
  return read;
}

// The common entry of the requests that need a pupil: origin first, then the session. As with
// pupilTask, an empty result means the answer is already written.
std::optional<ClassSite::PupilVisit> ClassSite::signedInPupil(const httplib::Request& request,
                                                             httplib::Response& response) {
  if (!originAllowed(sameOrigin(request), request, response)) return std::nullopt;
  std::optional<PupilVisit> visit = pupilVisit(request);
  if (!visit) fail(response, 401, "Нужно войти: код класса и личный код.");
  return visit;
}

namespace {

// The program a check or a hand-in sends, or nothing after answering why not.
std::optional<HandedProgram> requestProgram(const httplib::Request& request, httplib::Response& response) {
  std::optional<json> body = jsonBody(request, response);
  return body ? programOfRequest(*body, response) : std::nullopt;
}

}  // namespace

// Runs the sample cases only and stores nothing, so a check doesn't count towards the limit on
// hand-ins.
void ClassSite::pupilCheck(const httplib::Request& request, httplib::Response& response) {
  std::optional<PupilVisit> visit = signedInPupil(request, response);
  if (!visit) return;
  std::optional<OpenTask> task = pupilTask(*visit, request, response);
  // The body is read only once the task is accepted. A program therefore implies a task, and the
  // single test below covers both; the lambda relies on that when it dereferences task.
  std::optional<HandedProgram> program = task ? requestProgram(request, response) : std::nullopt;
  if (!program) return;
  SampleRuns samples;
  if (!grading_.run([&] { samples = runSamples(*task->graded, *program); })) {
    fail(response, 503, "Сервер занят проверкой. Повторите через несколько секунд.");
    return;
  }
  json runs = json::array();
  // Starts from whether the program was usable and is then lowered by any failed run. A usable
  // program for a task without samples thus reports true, and an unusable one false whatever its
  // runs say.
  bool allPassed = samples.unusable.empty();
  for (const SampleRun& run : samples.runs) {
    runs.push_back({{"name", run.name}, {"passed", run.passed}, {"reason", run.reason}, {"keys", run.keys},
                    {"expected", run.expected}, {"printed", run.printed}});
    allPassed = allPassed && run.passed;
  }
  answer(response, 200,
         json{{"samples", runs}, {"allPassed", allPassed}, {"unusable", samples.unusable},
              {"report", samples.report}});
}

void ClassSite::pupilHandIn(const httplib::Request& request, httplib::Response& response) {
  std::optional<PupilVisit> visit = signedInPupil(request, response);
  if (!visit) return;
  std::optional<OpenTask> task = pupilTask(*visit, request, response);
  std::optional<HandedProgram> program = task ? requestProgram(request, response) : std::nullopt;
  if (!program) return;
  // Tested before grading, so a pupil at the limit takes up no grading run. With kHandInsPerTask -
  // 1 stored, one more is accepted; with kHandInsPerTask stored, the next gets 409.
  if (store_.handInCount(visit->pupil.id, task->task.id) >= kHandInsPerTask) {
    fail(response, 409, "По этому заданию уже " + std::to_string(kHandInsPerTask) + " сдач: больше нельзя.");
    return;
  }
  // Taken before grading, so time spent waiting for it or running it doesn't make the hand-in
  // later. The same value goes to the grader, the store and the answer.
  int64_t now = utcSecondsNow();
  GradingRecord grading;
  if (!grading_.run([&] { grading = gradeHandIn(*task->graded, task->version, *program, now); })) {
    fail(response, 503, "Сервер занят проверкой. Сдача не принята; повторите через несколько секунд.");
    return;
  }
  // Recorded only after grading has finished, together with its result, so a hand-in turned away
  // for a busy server leaves no row and can simply be sent again.
  RowId id = store_.recordHandIn(visit->pupil.id, task->task.id, program->kind, program->bytes, now, grading);
  // Rebuilt from values at hand instead of being read back from the store. The program stays empty
  // because handInJson doesn't use it.
  HandInRecord handIn{id, visit->pupil.id, task->task.id, program->kind, {}, now, grading};
  answer(response, 200, json{{"handIn", handInJson(handIn, task->graded.get())}});
}

void ClassSite::pupilHandIns(const httplib::Request& request, httplib::Response& response) {
  std::optional<PupilVisit> visit = signedInPupil(request, response);
  if (!visit) return;
  std::optional<RowId> taskFilter;
  // Without the parameter the filter stays empty and the hand-ins to all tasks are listed.
  if (request.has_param("task")) {
    RowId id = 0;
    std::string text = request.get_param_value("task");
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The number must take up the whole text: "12" passes, "12a" stops at the letter, an empty or
    // too large value sets the error, and "-3" parses but fails the last test.
    if (error != std::errc() || end != text.data() + text.size() || id <= 0) {
      fail(response, 400, "Параметр task - номер задания.");
      return;
    }
    taskFilter = id;
  }
  json list = json::array();
  for (const HandInRecord& handIn : store_.handInsOf(visit->pupil.id, taskFilter)) {
    // The version that was graded is fetched, not the task's newest, because handInJson pairs
    // results with cases by position. If it can't be had, the hand-in is still listed, with every
    // case counted as hidden.
    std::optional<TaskVersionRecord> version = store_.taskVersion(handIn.grading.versionId);
    std::shared_ptr<const GradeTask> task = version ? taskFiles_.task(*version) : nullptr;
    list.push_back(handInJson(handIn, task.get()));
  }
  answer(response, 200, json{{"handIns", list}});
}

void ClassSite::pupilHandInOne(const httplib::Request& request, httplib::Response& response) {
  std::optional<PupilVisit> visit = signedInPupil(request, response);
  if (!visit) return;
  std::optional<RowId> id = pathNumber(request, 1);
  std::optional<HandInRecord> handIn = id ? store_.handIn(*id) : std::nullopt;
  // Another pupil's hand-in gets the same 404 as a missing one, so the answer doesn't reveal that
  // the number is in use.
  if (!handIn || handIn->pupilId != visit->pupil.id) {
    fail(response, 404, "Такой сдачи нет.");
    return;
  }
  std::optional<TaskVersionRecord> version = store_.taskVersion(handIn->grading.versionId);
  std::shared_ptr<const GradeTask> task = version ? taskFiles_.task(*version) : nullptr;
  json body = handInJson(*handIn, task.get());
  // Only this request returns the program itself; the list leaves it out. An image is raw bytes
  // and needs base64 to fit in JSON, while source text is converted to UTF-8. The field names are
  // those programOfRequest reads.
  if (handIn->kind == ProgramKind::image) {
    body["image"] = base64Of(handIn->program);
  } else {
    body["source"] = sourceTextInUtf8(handIn->program);
  }
  answer(response, 200, json{{"handIn", body}});
}

}  // namespace tivelka

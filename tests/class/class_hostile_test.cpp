// Requests that try to break the class server: bodies over their limits, bad JSON
// and bad forms, SQL and markup in every field and in a handed-in source, posts from
// another site, clients that send slowly or hold connections, and ten thousand
// sign-in attempts. Each must be answered (in Russian, without internals) and change
// nothing it should not.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "class/class_limits.h"
#include "class/class_server_fixture.h"

namespace tivelka::test {
namespace {

// A connection of the test's own to the server, for what no HTTP client sends.
class RawConnection {
 public:
  explicit RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  bool send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // What arrives until the server closes the connection or the deadline passes.
  std::string receive(int64_t deadline, bool* closed = nullptr) {
    std::string got;
    for (int64_t now = steadyMilliseconds(); now < deadline; now = steadyMilliseconds()) {
      pollfd entry{fd_, POLLIN, 0};
      if (::poll(&entry, 1, static_cast<int>(deadline - now)) <= 0) break;
      char buffer[4096];
      ssize_t size = ::recv(fd_, buffer, sizeof buffer, 0);
      if (size <= 0) {
        if (closed) *closed = true;
        break;
      }
      got.append(buffer, static_cast<std::size_t>(size));
    }
    return got;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

int64_t secondsFromNow(int seconds) { return steadyMilliseconds() + seconds * 1000; }

// The words an answer must never show: the program's insides.
void expectNoInternals(const std::string& body) {
  for (const char* word : {"std::", "sqlite", "SQLITE", "PostgreSQL", "libpq", "exception", "httplib", "what()"})
    EXPECT_EQ(body.find(word), std::string::npos) << word << " in " << body.substr(0, 300);
}

class ClassHostileTest : public ClassServerTest {
 protected:
  void makeClassWithTask() {
    teacher_ = signedInTeacher("Мария Ивановна");
    class_ = madeClass(teacher_, "8 Б", "Аня\nБоря\n");
    task_ = openTask(teacher_, class_.id);
    pupil_ = signedInPupil(class_, 0, "Аня");
  }
  std::string handInPath() const { return "/api/class/tasks/" + std::to_string(task_) + "/hand-in"; }

  Visitor teacher_, pupil_;
  MadeClass class_;
  RowId task_ = 0;
};
TIVELKA_ON_BOTH_DATABASES(ClassHostileTest);

TEST_P(ClassHostileTest, BodiesOverTheirLimitsAreRefusedBeforeTheyAreRead) {
  makeClassWithTask();
  struct Case {
    std::string path;
    std::string cookie;
    std::size_t length;
    const char* type;
  };
  const Case cases[] = {
      {handInPath(), pupil_.cookie, kJsonRequestBytes + 1, "application/json"},
      {"/api/class/sign-in", "", std::size_t{1} << 40, "application/json"},
      {classPath(class_.id) + "/tasks", teacher_.cookie, kUploadRequestBytes + 1, "multipart/form-data; boundary=x"},
      {"/teacher/sign-in", "", kSmallRequestBytes + 1, "application/x-www-form-urlencoded"},
  };
  for (const Case& oversize : cases) {
    SCOPED_TRACE(oversize.path);
    RawConnection connection(port());
    ASSERT_TRUE(connection.send("POST " + oversize.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: " + origin() +
                                "\r\nCookie: " + oversize.cookie + "\r\nContent-Type: " + oversize.type +
                                "\r\nContent-Length: " + std::to_string(oversize.length) + "\r\n\r\n"));
    std::string answer = connection.receive(secondsFromNow(10));
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer.substr(0, 200);
    expectNoInternals(answer);
  }
  // Within the request's limit, a program over the loader's own.
  std::string longText = "; " + std::string(kSourceByteLimit, 'x') + "\n";
  Answer tooLong = postJson(handInPath(), pupil_, sourceJson(longText));
  EXPECT_EQ(tooLong.status, 413) << tooLong.body;
  EXPECT_NE(tooLong.body.find("20000"), std::string::npos) << tooLong.body;
  Answer bigImage = postJson(handInPath(), pupil_, "{\"image\":\"" + base64Of(std::string(513, 'a')) + "\"}");
  EXPECT_EQ(bigImage.status, 413) << bigImage.body;
  EXPECT_TRUE(store_->handInsOf(store_->pupilsOf(class_.id)[0].id, task_).empty());
}

TEST_P(ClassHostileTest, BadJsonIsToldWhatIsWrong) {
  makeClassWithTask();
  const std::pair<std::string, int> bodies[] = {
      {"{", 400},
      {"[1, 2]", 400},
      {"\"source\"", 400},
      {"{\"source\": 5}", 400},
      {"{}", 400},
      {"{\"source\": \"A\", \"image\": \"AAAA\"}", 400},
      {"{\"image\": \"not base64!\"}", 400},
      {"{\"image\": \"" + base64Of(std::string(511, '\0')) + "\"}", 422},
      {"{\"source\": \"; \\u20ac не из кодовой страницы\\n\"}", 422},
      {"{\"source\": \"\\ud800\"}", 400},
      {std::string("{\"source\": \"\xff\xfe\"}"), 400},
      {std::string(100000, '['), 400},
  };
  for (const auto& [body, status] : bodies) {
    SCOPED_TRACE(body.substr(0, 60));
    Answer answer = postJson(handInPath(), pupil_, body);
    EXPECT_EQ(answer.status, status) << answer.body.substr(0, 300);
    EXPECT_EQ(answer.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(answer.body.rfind("{\"error\":\"", 0), 0u) << answer.body;
    expectNoInternals(answer.body);
  }
  Answer plain = send("POST", handInPath(), pupil_, sourceJson(kRightProgram), "text/plain", {{"Origin", origin()}});
  EXPECT_EQ(plain.status, 415);
  for (const char* signIn : {"{}", "{\"classCode\": 123, \"personalCode\": \"1\"}", "[]", "{"}) {
    SCOPED_TRACE(signIn);
    EXPECT_EQ(postJson("/api/class/sign-in", {}, signIn).status, 400);
  }
  EXPECT_TRUE(store_->handInsOf(store_->pupilsOf(class_.id)[0].id, task_).empty()) << "nothing was kept";
}

TEST_P(ClassHostileTest, BadFormsAreRefusedInRussianWithNothingChanged) {
  makeClassWithTask();
  const std::string taskPage = classPath(class_.id) + "/tasks/" + std::to_string(task_);
  struct Case {
    std::string path;
    httplib::Params fields;
    std::string says;
  };
  const Case cases[] = {
      {"/teacher/classes", {{"name", "   "}}, "пустое"},
      {"/teacher/classes", {{"name", "8\x01Б"}}, "управляющий"},
      {"/teacher/classes", {{"name", "8\xd0"}}, "UTF-8"},
      {"/teacher/classes", {{"name", std::string(81, 'x')}}, "длиннее 80"},
      {"/teacher/classes", {{"name", "a\\b"}}, "косая"},
      {classPath(class_.id) + "/pupils", {{"names", "Дима\n\xe2\x80\xae" "Злой\n"}}, "Строка 2"},
      {classPath(class_.id) + "/pupils", {{"names", "\n \n"}}, "пуст"},
      {classPath(class_.id) + "/tasks", {{"task-file", "title = \"Без случаев\"\n"}}, "Задание не принято"},
      {classPath(class_.id) + "/tasks", {{"task-file", std::string("\x00\x01garbage", 9)}}, "Задание не принято"},
      {classPath(class_.id) + "/tasks", {{"task-file", ""}}, "не выбран"},
      {taskPage + "/times", {{"action", "schedule"}, {"opens", "2027-02-30T10:00"}}, "не поняты"},
      {taskPage + "/times", {{"action", "schedule"}, {"opens", "завтра"}}, "не поняты"},
      {taskPage + "/times",
       {{"action", "schedule"}, {"opens", "2027-03-01T10:00"}, {"closes", "2027-03-01T09:00"}},
       "раньше"},
      {taskPage + "/times", {{"action", "explode"}}, "Неизвестное"},
  };
  std::size_t classes = store_->classesOf(store_->teacherByName("Мария Ивановна")->id).size();
  std::size_t tasks = store_->tasksOf(class_.id).size();
  for (const Case& bad : cases) {
    SCOPED_TRACE(bad.path + " " + bad.says);
    Answer answer = postForm(bad.path, teacher_, bad.fields);
    EXPECT_EQ(answer.status, 400) << answer.body.substr(0, 400);
    EXPECT_NE(answer.body.find(bad.says), std::string::npos) << answer.body.substr(0, 600);
    EXPECT_NE(answer.body.find("<html lang=\"ru\">"), std::string::npos);
    expectNoInternals(answer.body);
  }
  std::string many;
  for (std::size_t i = 0; i + 1 < kPupilsPerClass; ++i) many += "Ученик " + std::to_string(i) + "\n";
  Answer tooMany = postMultipart(classPath(class_.id) + "/pupils", teacher_, {{"names", many, "", ""}});
  EXPECT_EQ(tooMany.status, 400) << "two pupils and " << kPupilsPerClass - 1 << " more are over " << kPupilsPerClass;
  EXPECT_EQ(store_->classesOf(store_->teacherByName("Мария Ивановна")->id).size(), classes);
  EXPECT_EQ(store_->tasksOf(class_.id).size(), tasks);
  EXPECT_EQ(store_->pupilCount(class_.id), 2u);
  EXPECT_FALSE(store_->task(task_)->opensAt == std::nullopt) << "the task stays as it was";
}

TEST_P(ClassHostileTest, SqlAndMarkupInEveryFieldAndInAHandedInSourceAreOnlyTextOnTheTeachersPages) {
  const std::string hostile = "<script>alert('x')</script>\"'; DROP TABLE pupils; --&amp;";
  Visitor teacher = signedInTeacher(hostile.substr(0, 60));
  MadeClass made = madeClass(teacher, hostile.substr(0, 80), hostile + "\n" + hostile + "\n");
  std::string task = "title = \"" + std::regex_replace(hostile, std::regex("\""), "\\\"") + "\"\n" +
                     "statement = \"\"\"" + hostile + "\n<img src=x onerror=alert(1)>\"\"\"\n" +
                     std::regex_replace(kSumTask.substr(kSumTask.find("[marks]")), std::regex("name = \"пример\""),
                                        "name = \"<b onmouseover=alert(1)>пример</b>\"");
  RowId taskId = openTask(teacher, made.id, task);
  ASSERT_GT(taskId, 0);
  Visitor pupil = signedInPupil(made, 0, "pupil");
  std::string source = "; " + hostile + "\n; </pre><script>alert(2)</script>\n" + kRightProgram;
  ASSERT_EQ(postJson("/api/class/tasks/" + std::to_string(taskId) + "/hand-in", pupil, sourceJson(source)).status, 200);
  std::string broken = "; " + hostile + "\n        <script>\n";  // a translation error quotes the line
  ASSERT_EQ(postJson("/api/class/tasks/" + std::to_string(taskId) + "/hand-in", pupil, sourceJson(broken)).status, 200);

  RowId pupilId = store_->pupilsOf(made.id).at(0).id;
  const std::string pages[] = {
      "/teacher/",
      classPath(made.id),
      classPath(made.id) + "/pupils",
      classPath(made.id) + "/pupils/" + std::to_string(pupilId),
      classPath(made.id) + "/tasks/" + std::to_string(taskId),
  };
  for (const std::string& path : pages) {
    SCOPED_TRACE(path);
    Answer page = get(path, teacher);
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.body.find("<script"), std::string::npos);
    EXPECT_EQ(page.body.find("<img"), std::string::npos);
    EXPECT_EQ(page.body.find("<b "), std::string::npos);
    EXPECT_EQ(page.body.find("</pre><"), std::string::npos);
    EXPECT_NE(page.body.find("&lt;script&gt;"), std::string::npos);
    std::string policy = page.header("Content-Security-Policy");
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos);
    EXPECT_EQ(policy.find("script-src"), std::string::npos) << "no script source is allowed: " << policy;
    EXPECT_EQ(page.header("X-Content-Type-Options"), "nosniff");
  }
  EXPECT_NE(get(pages[3], teacher).body.find("&lt;/pre&gt;&lt;script&gt;alert(2)"), std::string::npos)
      << "the source is shown as text";
  EXPECT_EQ(store_->pupilCount(made.id), 2u) << "the pupils' table is whole";
  EXPECT_EQ(store_->pupilsOf(made.id)[0].name, hostile) << "and the name kept as typed";
  Answer csv = get(classPath(made.id) + "/gradebook.csv", teacher);
  EXPECT_NE(csv.body.find(hostile.substr(0, 20)), std::string::npos);
  std::string disposition = csv.header("Content-Disposition");
  EXPECT_EQ(disposition.find('<'), std::string::npos) << disposition;
  // The client reads the percent-encoded name back decoded: no separator, no quote,
  // no markup is left in it.
  const std::string plain = "attachment; filename=\"class-" + std::to_string(made.id) + ".csv\"; filename*=UTF-8''";
  EXPECT_EQ(disposition.rfind(plain, 0), 0u) << disposition;
  EXPECT_EQ(disposition.substr(plain.size()).find_first_of("\"/\\<>"), std::string::npos) << disposition;
}

TEST_P(ClassHostileTest, PostsFromAnotherSiteChangeNothing) {
  makeClassWithTask();
  RowId teacherId = store_->teacherByName("Мария Ивановна")->id;
  std::size_t classes = store_->classesOf(teacherId).size();
  std::string form = httplib::detail::params_to_query_str({{"name", "чужой"}, {"form-token", teacher_.formToken}});
  std::string noToken = httplib::detail::params_to_query_str({{"name", "чужой"}});
  std::string wrongToken = httplib::detail::params_to_query_str({{"name", "чужой"}, {"form-token", std::string(64, 'a')}});
  const std::string evil = "http://evil.example";
  struct Case {
    std::string body;
    httplib::Headers headers;
  };
  const Case forms[] = {
      {noToken, {{"Origin", origin()}}},
      {wrongToken, {{"Origin", origin()}}},
      {form, {{"Origin", evil}}},
      {noToken, {}},
  };
  for (const Case& post : forms)
    EXPECT_EQ(send("POST", "/teacher/classes", teacher_, post.body, "application/x-www-form-urlencoded", post.headers).status, 403);
  EXPECT_EQ(store_->classesOf(teacherId).size(), classes);
  std::string program = sourceJson(kRightProgram);
  EXPECT_EQ(send("POST", handInPath(), pupil_, program, "application/json", {{"Origin", evil}}).status, 403);
  EXPECT_EQ(send("POST", handInPath(), pupil_, program, "application/json", {}).status, 403);
  EXPECT_EQ(send("GET", "/api/class/tasks", pupil_, "", "", {{"Origin", evil}}).status, 403);
  EXPECT_EQ(send("POST", "/api/class/sign-out", pupil_, "", "application/json", {{"Origin", evil}}).status, 403);
  EXPECT_EQ(send("POST", "/teacher/sign-in", {}, "name=x&password=y", "application/x-www-form-urlencoded",
                 {{"Origin", evil}}).status, 403);
  EXPECT_TRUE(store_->handInsOf(store_->pupilsOf(class_.id)[0].id, task_).empty());
  EXPECT_EQ(get("/api/class/tasks", pupil_).status, 200) << "the session survived";
}

TEST_P(ClassHostileTest, SlowClientsAreCutOffWhileOthersAreServed) {
  // More slow clients than the pool has threads, each sending a header byte now and
  // then, never finishing its request.
  constexpr int kSlow = 10;
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(std::make_unique<RawConnection>(port()));
    ASSERT_TRUE(slow.back()->connected());
    slow.back()->send("GET /teacher/ HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
  }
  std::atomic<bool> trickling{true};
  std::vector<bool> cut(kSlow, false);
  std::thread trickle([&] {
    int64_t deadline = secondsFromNow(20);
    while (trickling && steadyMilliseconds() < deadline) {
      bool anyOpen = false;
      for (int i = 0; i < kSlow; ++i) {
        if (cut[i]) continue;
        if (!slow[i]->send("x")) cut[i] = true;
        bool closed = false;
        slow[i]->receive(steadyMilliseconds() + 30, &closed);
        if (closed) cut[i] = true;
        anyOpen = anyOpen || !cut[i];
      }
      if (!anyOpen) break;
    }
  });
  Answer served = get("/teacher/");
  EXPECT_EQ(served.status, 200) << served.body;
  trickle.join();
  trickling = false;
  for (int i = 0; i < kSlow; ++i) EXPECT_TRUE(cut[i]) << "slow client " << i << " still held a thread";
}

class ClassConnectionCapTest : public ClassHostileTest {
 protected:
  ConnectionLimits limits() const override {
    ConnectionLimits limits = ClassServerTest::limits();
    limits.threads = 4;
    limits.openConnections = 6;
    return limits;
  }
};
TIVELKA_ON_BOTH_DATABASES(ClassConnectionCapTest);

TEST_P(ClassConnectionCapTest, ConnectionsOverTheCapAreRefusedAtOnce) {
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 12; ++i) idle.push_back(std::make_unique<RawConnection>(port()));
  int refused = 0;
  for (auto& connection : idle)
    if (connection->receive(steadyMilliseconds() + 300).find("503") != std::string::npos) ++refused;
  EXPECT_GE(refused, 6) << "twelve connections on a cap of six";
  idle.clear();
  int64_t deadline = secondsFromNow(20);
  Answer served;
  do {
    served = get("/teacher/");
  } while (served.status != 200 && steadyMilliseconds() < deadline);
  EXPECT_EQ(served.status, 200) << "the server serves again once they are gone";
}

TEST_P(ClassHostileTest, TenThousandSignInAttemptsGuessNothingAndLeaveOtherClassesOpen) {
  makeClassWithTask();
  MadeClass other = madeClass(teacher_, "9 А", "Гена\n");
  constexpr int kAttempts = 10000;
  constexpr int kSenders = 8;
  // A sign-in turned away for a busy server (503) is no attempt of the throttle.
  std::atomic<int> next{0}, checked{0}, refused{0}, busy{0}, unanswered{0};
  int64_t start = steadyMilliseconds();
  auto attack = [&](const std::string& path, const std::string& type, auto body) {
    httplib::Client client("127.0.0.1", port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_read_timeout(60, 0);
    for (int i; (i = next.fetch_add(1)) < kAttempts;) {
      httplib::Result result = client.Post(path, {{"Origin", origin()}}, body(i), type);
      if (!result) {
        ++unanswered;
      } else if (result->status == 401) {
        ++checked;
      } else if (result->status == 429 && !result->get_header_value("Retry-After").empty()) {
        ++refused;
      } else if (result->status == 503 && !result->get_header_value("Retry-After").empty()) {
        ++busy;
      }
    }
  };
  auto pupilGuess = [&](int i) {
    char code[32];
    std::snprintf(code, sizeof code, "%012d", 100000000 + i);
    return "{\"classCode\":\"" + class_.code + "\",\"personalCode\":\"" + code + "\"}";
  };
  std::vector<std::thread> senders;
  for (int i = 0; i < kSenders; ++i)
    senders.emplace_back([&] { attack("/api/class/sign-in", "application/json", pupilGuess); });
  for (std::thread& sender : senders) sender.join();
  int64_t seconds = (steadyMilliseconds() - start) / 1000 + 1;
  EXPECT_EQ(unanswered, 0);
  EXPECT_EQ(checked + refused + busy, kAttempts);
  EXPECT_LE(checked, kClassSignInRule.freeAttempts + seconds / kClassSignInRule.slowedGap + 1)
      << "codes checked in " << seconds << " s";
  // Another class of the same teacher is not held up by the attack on this one.
  signedInPupil(other, 0, "Гена");

  next = 0;
  checked = 0;
  refused = 0;
  busy = 0;
  start = steadyMilliseconds();
  auto passwordGuess = [](int i) { return "name=%D0%9C%D0%B0%D1%80%D0%B8%D1%8F+%D0%98%D0%B2%D0%B0%D0%BD%D0%BE%D0%B2%D0%BD%D0%B0&password=guess" + std::to_string(i); };
  senders.clear();
  for (int i = 0; i < kSenders; ++i)
    senders.emplace_back([&] { attack("/teacher/sign-in", "application/x-www-form-urlencoded", passwordGuess); });
  for (std::thread& sender : senders) sender.join();
  seconds = (steadyMilliseconds() - start) / 1000 + 1;
  EXPECT_EQ(unanswered, 0);
  EXPECT_EQ(checked + refused, kAttempts);
  EXPECT_EQ(busy, 0) << "teachers' sign-ins are never turned away for pupils' turns";
  EXPECT_LE(checked, kTeacherSignInRule.freeAttempts + seconds / kTeacherSignInRule.slowedGap + 1);
  EXPECT_EQ(get("/teacher/", teacher_).status, 200) << "a session already open stays open";
}

}  // namespace
}  // namespace tivelka::test

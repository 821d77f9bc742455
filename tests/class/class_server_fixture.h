#pragma once
// A class server started for a test on 127.0.0.1 on a free port, over a real
// database of the test's parameter: an SQLite file in a temporary directory or a
// fresh PostgreSQL database (class/test_databases.h); the tests are instantiated
// for both with TIVELKA_ON_BOTH_DATABASES. The visitors that talk to it: a teacher
// signed in through the sign-in form, a pupil through the JSON sign-in, each with
// the cookie the server gave. The server ends with the test.

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "class/class_secrets.h"
#include "class/class_server.h"
#include "class/test_databases.h"
#include "platform/wall_clock.h"

namespace tivelka::test {

// A task of two sample cases and one hidden: the sum of cells 20 and 21, then the
// code of the key.
inline const std::string kSumTask = R"(title = "Сумма"
statement = "Сложите ячейки 20 и 21."
[marks]
"5" = 100
"3" = 50
[[case]]
name = "пример"
sample = true
points = 2
set = ["20=5", "21=7"]
keys = "A"
board = ["12", "65"]
[[case]]
name = "второй пример"
sample = true
set = ["20=1", "21=1"]
keys = "B"
board = ["2", "66"]
[[case]]
name = "скрытый"
points = 3
set = ["20=-4", "21=1"]
keys = "z"
board = ["-3", "122"]
)";

inline const std::string kRightProgram =
    "ENT\n; сумма, затем код клавиши\n        LDA (A)\n        ADD (B)\n        IPRT\n        IN\n"
    "        IPRT\n        HLT\n        DS 25\nA:      DW 0\nB:      DW 0\n";
// Prints the first cell only, then the key: every case fails on its first line.
inline const std::string kWrongProgram =
    "ENT\n        LDA (A)\n        IPRT\n        IN\n        IPRT\n        HLT\n        DS 26\n"
    "A:      DW 0\nB:      DW 0\n";

// Who sends a request: the cookie and, for a teacher, the token of the forms.
struct Visitor {
  std::string name;
  std::string cookie;
  std::string formToken;
};

struct Answer {
  int status = 0;
  std::string body;
  httplib::Headers headers;
  std::string header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
};

class ClassServerTest : public ::testing::TestWithParam<SqlDialect> {
 protected:
  void SetUp() override {
    TIVELKA_SKIP_WITHOUT_POSTGRES(GetParam());
    ASSERT_TRUE(startSecrets());
    database_ = std::make_unique<TestDatabase>(GetParam());
    store_ = database_->open();
    startServing();
  }
  // A server on store_, on a free port of 127.0.0.1.
  void startServing() {
    ServerSettings settings;
    settings.host = "127.0.0.1";
    settings.port = 0;
    settings.limits = limits();
    settings.siteSettings = siteSettings();
    server_ = std::make_unique<ClassServer>(*store_, settings);
    ASSERT_EQ(server_->start(), "");
    serving_ = std::thread([this] { server_->serve(); });
    sendTo(server_->port());
  }
  void TearDown() override {
    if (server_) server_->stop();
    if (serving_.joinable()) serving_.join();
  }

  // Shorter than the defaults, so that the deadlines are seen within a test.
  virtual ConnectionLimits limits() const {
    ConnectionLimits limits;
    limits.threads = 8;
    limits.requestSeconds = 3;
    limits.keepAliveSeconds = 2;
    return limits;
  }

  virtual SiteSettings siteSettings() const { return {}; }

  int port() const { return server_->port(); }
  const std::string& origin() const { return origin_; }
  // From now on every request goes to the server on this port of 127.0.0.1 (another
  // server on the same database), from its origin, as if the browser had been sent
  // there; the store is still this one.
  void sendTo(int port) {
    requestPort_ = port;
    origin_ = "http://127.0.0.1:" + std::to_string(port);
  }

  Answer send(const std::string& method, const std::string& path, const Visitor& visitor,
              const std::string& body = "", const std::string& type = "",
              httplib::Headers headers = {}) {
    httplib::Client client("127.0.0.1", requestPort_);
    client.set_read_timeout(60, 0);
    client.set_tcp_nodelay(true);
    if (!visitor.cookie.empty()) headers.emplace("Cookie", visitor.cookie);
    httplib::Result result = method == "GET" ? client.Get(path, headers)
                                             : client.Post(path, headers, body, type);
    if (!result) return {-1, httplib::to_string(result.error()), {}};
    return {result->status, result->body, result->headers};
  }
  Answer get(const std::string& path, const Visitor& visitor = {}) { return send("GET", path, visitor); }
  // A JSON request as the page sends it: from this server's origin.
  Answer postJson(const std::string& path, const Visitor& visitor, const std::string& json) {
    return send("POST", path, visitor, json, "application/json", {{"Origin", origin_}});
  }
  // A form of the teacher's pages with the visitor's token, URL-encoded.
  Answer postForm(const std::string& path, const Visitor& visitor, httplib::Params fields) {
    fields.emplace("form-token", visitor.formToken);
    return send("POST", path, visitor, httplib::detail::params_to_query_str(fields),
                "application/x-www-form-urlencoded", {{"Origin", origin_}});
  }
  // The same sent as multipart/form-data, with the file fields named.
  Answer postMultipart(const std::string& path, const Visitor& visitor,
                       httplib::MultipartFormDataItems items) {
    items.push_back({"form-token", visitor.formToken, "", ""});
    httplib::Client client("127.0.0.1", requestPort_);
    client.set_read_timeout(60, 0);
    httplib::Headers headers = {{"Origin", origin_}};
    if (!visitor.cookie.empty()) headers.emplace("Cookie", visitor.cookie);
    httplib::Result result = client.Post(path, headers, items);
    if (!result) return {-1, httplib::to_string(result.error()), {}};
    return {result->status, result->body, result->headers};
  }

  // A teacher account made in the store and signed in through the form.
  Visitor signedInTeacher(const std::string& name, const std::string& password = "пароль учителя") {
    store_->addTeacher(name, *passwordHash(password), 1);
    Answer signIn = send("POST", "/teacher/sign-in", {},
                         httplib::detail::params_to_query_str({{"name", name}, {"password", password}}),
                         "application/x-www-form-urlencoded");
    EXPECT_EQ(signIn.status, 303) << signIn.body;
    Visitor visitor{name, cookieOf(signIn), ""};
    std::smatch token;
    std::string home = get("/teacher/", visitor).body;
    if (std::regex_search(home, token, std::regex("name=\"form-token\" value=\"([0-9a-f]+)\"")))
      visitor.formToken = token[1];
    return visitor;
  }

  // A class of the teacher's with these pupils, their personal codes in order.
  struct MadeClass {
    RowId id = 0;
    std::string code;
    std::vector<std::string> personalCodes;
  };
  MadeClass madeClass(const Visitor& teacher, const std::string& name, const std::string& pupils) {
    Answer created = postForm("/teacher/classes", teacher, {{"name", name}});
    EXPECT_EQ(created.status, 303) << created.body;
    MadeClass made;
    std::smatch number;
    std::string location = created.header("Location");
    if (std::regex_search(location, number, std::regex("/teacher/classes/([0-9]+)")))
      made.id = std::stoll(number[1]);
    made.code = store_->classById(made.id)->code;
    Answer slips = postMultipart(classPath(made.id) + "/pupils", teacher, {{"names", pupils, "", ""}});
    EXPECT_EQ(slips.status, 200) << slips.body;
    std::regex code("Личный код: <span class=\"code\">([0-9 ]+)</span>");
    for (std::sregex_iterator it(slips.body.begin(), slips.body.end(), code), end; it != end; ++it)
      made.personalCodes.push_back((*it)[1]);
    return made;
  }

  // A task uploaded to the class and opened; its id.
  RowId openTask(const Visitor& teacher, RowId classId, const std::string& file = kSumTask) {
    Answer uploaded = postMultipart(classPath(classId) + "/tasks", teacher,
                                    {{"task-file", file, "task.toml", "text/plain"}, {"scoring", "best", "", ""}});
    EXPECT_EQ(uploaded.status, 303) << uploaded.body;
    std::smatch number;
    std::string location = uploaded.header("Location");
    RowId task = std::regex_search(location, number, std::regex("/tasks/([0-9]+)")) ? std::stoll(number[1]) : 0;
    EXPECT_EQ(postForm(classPath(classId) + "/tasks/" + std::to_string(task) + "/times", teacher,
                       {{"action", "open"}}).status, 303);
    return task;
  }

  Visitor signedInPupil(const MadeClass& made, std::size_t which, const std::string& name) {
    Answer signIn = postJson("/api/class/sign-in", {},
                             "{\"classCode\":\"" + made.code + "\",\"personalCode\":\"" +
                                 made.personalCodes.at(which) + "\"}");
    EXPECT_EQ(signIn.status, 200) << signIn.body;
    return {name, cookieOf(signIn), ""};
  }

  static std::string classPath(RowId id) { return "/teacher/classes/" + std::to_string(id); }
  static std::string sourceJson(const std::string& text) {
    std::string escaped;
    for (char c : text) {
      if (c == '\n') escaped += "\\n";
      else if (c == '"' || c == '\\') escaped += std::string("\\") + c;
      else escaped += c;
    }
    return "{\"source\":\"" + escaped + "\"}";
  }

  static std::string cookieOf(const Answer& answer) {
    std::string cookie = answer.header("Set-Cookie");
    return cookie.substr(0, cookie.find(';'));
  }

  TemporaryDirectory dir_;  // the test's own files
  std::unique_ptr<TestDatabase> database_;
  std::unique_ptr<ClassStore> store_;
  std::unique_ptr<ClassServer> server_;
  std::thread serving_;
  int requestPort_ = 0;
  std::string origin_;
};

}  // namespace tivelka::test

// Every test of the fixture `suite` once on SQLite and once on PostgreSQL.
#define TIVELKA_ON_BOTH_DATABASES(suite)                                              \
  INSTANTIATE_TEST_SUITE_P(, suite,                                                   \
                           ::testing::Values(::tivelka::SqlDialect::sqlite,           \
                                             ::tivelka::SqlDialect::postgresql),      \
                           ::tivelka::test::dialectName)

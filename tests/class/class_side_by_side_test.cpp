// Servers side by side: several "tivelka class serve" processes on one PostgreSQL
// database, as a school runs them behind a proxy that spreads the requests. Nothing
// that matters may live in one process only: what one server was told (a session, a
// hand-in, a task closed, a failed sign-in, a new version and its regrade) the others
// know at once, and servers started together on an empty database migrate it once.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "class/class_access_table.h"
#include "class/sign_in_throttle.h"
#include "support/class_server_process.h"

namespace tivelka::test {
namespace {

constexpr auto kPatience = std::chrono::seconds(30);
constexpr const char* kNginx = "/usr/sbin/nginx";

// A port of 127.0.0.1 that nobody listens on now, for a program that must be told one.
int freePort() {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(listener);
  return port;
}

bool accepts(int port) {
  int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  bool connected = ::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(connection);
  return connected;
}

// nginx in front of the servers with the location of the administrators' document
// (their upstream, Host passed on, HTTPS said in X-Forwarded-Proto), on a free port
// of 127.0.0.1, in one process of its own (no workers, so no user to switch to) with
// every file in `folder`.
class Proxy {
 public:
  explicit Proxy(std::string folder) : folder_(std::move(folder)) {}
  ~Proxy() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  Proxy(const Proxy&) = delete;
  Proxy& operator=(const Proxy&) = delete;

  // "" once it accepts connections, else what went wrong.
  std::string start(const std::vector<int>& servers) {
    std::filesystem::create_directories(folder_);
    port_ = freePort();
    std::string upstream;
    for (int server : servers) upstream += "    server 127.0.0.1:" + std::to_string(server) + ";\n";
    std::ofstream(folder_ + "/nginx.conf")
        << "master_process off;\ndaemon off;\npid " << folder_ << "/nginx.pid;\nerror_log " << folder_
        << "/error.log;\nevents { worker_connections 64; }\nhttp {\n  access_log off;\n"
        << "  client_body_temp_path " << folder_ << "/body;\n  proxy_temp_path " << folder_ << "/proxy;\n"
        << "  fastcgi_temp_path " << folder_ << "/fastcgi;\n  uwsgi_temp_path " << folder_ << "/uwsgi;\n"
        << "  scgi_temp_path " << folder_ << "/scgi;\n"
        << "  upstream tivelka_class {\n" << upstream << "  }\n"
        << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    client_max_body_size 2m;\n"
        << "    location / {\n      proxy_pass http://tivelka_class;\n      proxy_set_header Host $http_host;\n"
        << "      proxy_set_header X-Forwarded-Proto https;\n      proxy_cookie_flags ~ secure;\n"
        << "      proxy_read_timeout 120s;\n    }\n  }\n}\n";
    std::vector<std::string> words = {kNginx, "-p", folder_, "-e", folder_ + "/error.log", "-c",
                                      folder_ + "/nginx.conf"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, kNginx, nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = 0;
      return "nginx did not start";
    }
    for (auto until = std::chrono::steady_clock::now() + kPatience; std::chrono::steady_clock::now() < until;) {
      if (accepts(port_)) return "";
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = 0;
        break;
      }
      // nginx says nothing when it is ready: its port is asked again shortly.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream log(folder_ + "/error.log");
    return "nginx does not accept connections:\n" + std::string(std::istreambuf_iterator<char>(log), {});
  }
  int port() const { return port_; }

 private:
  std::string folder_;
  pid_t pid_ = 0;
  int port_ = 0;
};

class ClassSideBySideTest : public ClassAccessTable {
 protected:
  // Another server of the test's database, as its own process; its log is in the
  // test's folder under `name`.
  std::unique_ptr<ClassServerProcess> otherServer(const std::string& name) {
    auto server = std::make_unique<ClassServerProcess>(TIVELKA_BINARY, database_->dbOption(), dir_.path(name + ".log"));
    if (!server->start(kPatience)) ADD_FAILURE() << name << " did not start:\n" << readLog(name);
    return server;
  }
  std::string readLog(const std::string& name) {
    std::ifstream log(dir_.path(name + ".log"));
    return std::string(std::istreambuf_iterator<char>(log), {});
  }
  // Whether the server's log has the line by the deadline: a server writes a
  // request's line once its answer has left, so the line may follow the answer.
  bool logShows(const std::string& name, const std::string& line) {
    for (auto until = std::chrono::steady_clock::now() + kPatience;;) {
      if (readLog(name).find(line) != std::string::npos) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // The teacher's sign-in form sent with this password.
  int teacherSignIn(const std::string& name, const std::string& password) {
    return send("POST", "/teacher/sign-in", {},
                httplib::detail::params_to_query_str({{"name", name}, {"password", password}}),
                "application/x-www-form-urlencoded")
        .status;
  }
};

// Side by side means one database that the servers share: PostgreSQL.
INSTANTIATE_TEST_SUITE_P(, ClassSideBySideTest, ::testing::Values(SqlDialect::postgresql), dialectName);

TEST_P(ClassSideBySideTest, ServersStartedTogetherOnAnEmptyDatabaseMigrateItOnceAndAllServe) {
  TestDatabase empty(SqlDialect::postgresql);
  constexpr int kServers = 4;
  std::vector<std::unique_ptr<ClassServerProcess>> servers;
  for (int i = 0; i < kServers; ++i)
    servers.push_back(std::make_unique<ClassServerProcess>(TIVELKA_BINARY, empty.dbOption(),
                                                           dir_.path("server" + std::to_string(i) + ".log")));
  std::vector<std::future<bool>> started;
  for (auto& server : servers)
    started.push_back(std::async(std::launch::async, [&server] { return server->start(kPatience); }));
  for (int i = 0; i < kServers; ++i) {
    EXPECT_TRUE(started[i].get()) << "server " << i << ":\n" << readLog("server" + std::to_string(i));
    if (!servers[i]->running()) continue;
    httplib::Client client("127.0.0.1", servers[i]->port());
    httplib::Result hello = client.Get("/api/class/hello");
    ASSERT_TRUE(hello) << "server " << i;
    EXPECT_EQ(hello->status, 200);
  }
  EXPECT_NO_THROW(empty.execute(
      "DO $$ BEGIN IF (SELECT count(*) FROM schema_version) <> 1 OR (SELECT min(version) FROM schema_version) <> " +
      std::to_string(latestSchemaVersion()) + " THEN RAISE EXCEPTION 'the schema''s version is not one row of the latest'; END IF; END $$"));
  for (auto& server : servers) EXPECT_TRUE(server->stop());
}

// Two servers as the administrators' document sets them up, every request sent to
// the next server in turn as the proxy's upstream does: what each step of a lesson
// changed through one server, the other shows.
TEST_P(ClassSideBySideTest, ALessonThroughTwoServersInTurnIsOneLesson) {
  std::unique_ptr<ClassServerProcess> a = otherServer("a");
  std::unique_ptr<ClassServerProcess> b = otherServer("b");
  ASSERT_TRUE(a->running() && b->running());
  const int A = a->port(), B = b->port();

  sendTo(A);
  Visitor mariya = signedInTeacher("Мария Ивановна");
  sendTo(B);
  MadeClass made = madeClass(mariya, "8 Б", "Аня\nБоря\n");
  ASSERT_EQ(made.personalCodes.size(), 2u);
  sendTo(A);
  RowId task = openTask(mariya, made.id);
  const std::string taskApi = "/api/class/tasks/" + std::to_string(task);
  sendTo(B);
  Visitor anya = signedInPupil(made, 0, "Аня");
  sendTo(A);
  Visitor borya = signedInPupil(made, 1, "Боря");

  // A hand-in through each; each pupil sees theirs through the other server.
  sendTo(A);
  ASSERT_EQ(postJson(taskApi + "/hand-in", anya, sourceJson(kRightProgram)).status, 200);
  sendTo(B);
  ASSERT_EQ(postJson(taskApi + "/hand-in", borya, sourceJson(kWrongProgram)).status, 200);
  EXPECT_NE(get("/api/class/hand-ins", anya).body.find("\"allPassed\":true"), std::string::npos);
  sendTo(A);
  EXPECT_NE(get("/api/class/hand-ins", borya).body.find("\"allPassed\":false"), std::string::npos);

  // The gradebook on either server shows both, the same.
  std::string gradebookA = get(classPath(made.id) + "/gradebook.csv", mariya).body;
  sendTo(B);
  std::string gradebookB = get(classPath(made.id) + "/gradebook.csv", mariya).body;
  EXPECT_EQ(gradebookA, gradebookB);
  for (const char* name : {"Аня", "Боря"}) EXPECT_NE(gradebookA.find(name), std::string::npos) << gradebookA;
  EXPECT_EQ(store_->handInSummaries(made.id).size(), 2u);

  // A new version uploaded through one server and the regrade asked of the other:
  // both hand-ins graded on version 2, as either server tells.
  sendTo(B);
  ASSERT_EQ(postMultipart(classPath(made.id) + "/tasks/" + std::to_string(task) + "/version", mariya,
                          {{"task-file", kSumTask, "task.toml", "text/plain"}}).status, 303);
  sendTo(A);
  ASSERT_EQ(postForm(classPath(made.id) + "/tasks/" + std::to_string(task) + "/regrade", mariya, {}).status, 303);
  sendTo(B);
  EXPECT_NE(get("/api/class/hand-ins", anya).body.find("\"versionNumber\":2"), std::string::npos);
  sendTo(A);
  EXPECT_NE(get("/api/class/hand-ins", borya).body.find("\"versionNumber\":2"), std::string::npos);

  // The task closed through one server is closed on the other.
  sendTo(B);
  ASSERT_EQ(postForm(classPath(made.id) + "/tasks/" + std::to_string(task) + "/times", mariya,
                     {{"action", "close"}}).status, 303);
  sendTo(A);
  EXPECT_EQ(postJson(taskApi + "/hand-in", anya, sourceJson(kRightProgram)).status, 403);
  EXPECT_EQ(get("/api/class/tasks", anya).body, "{\"tasks\":[]}");

  // Signing out through one server ends the session on both.
  sendTo(A);
  ASSERT_EQ(postJson("/api/class/sign-out", anya, "{}").status, 200);
  sendTo(B);
  EXPECT_EQ(get("/api/class/tasks", anya).status, 401);
  EXPECT_EQ(get("/api/class/tasks", borya).status, 200);

  // A teacher's failed sign-ins are counted together, whichever server they reach:
  // the free ones spent half on each, the next is refused on both.
  for (int attempt = 0; attempt < kTeacherSignInRule.freeAttempts; ++attempt) {
    sendTo(attempt % 2 ? B : A);
    EXPECT_EQ(teacherSignIn("Мария Ивановна", "не тот пароль"), 401) << "attempt " << attempt;
  }
  for (int server : {A, B}) {
    sendTo(server);
    EXPECT_EQ(teacherSignIn("Мария Ивановна", "пароль учителя"), 429);
  }
  EXPECT_TRUE(a->stop());
  EXPECT_TRUE(b->stop());
}

// The administrators' setup as it is: two servers, one PostgreSQL, nginx in front
// spreading the requests in turn. A lesson through the proxy hands in through each
// server, and the gradebook asked of either server shows both hand-ins.
TEST_P(ClassSideBySideTest, BehindTheProxyALessonHandsInThroughEachServerAndEitherGradebookShowsBoth) {
  if (!std::filesystem::exists(kNginx)) GTEST_SKIP() << "no nginx: ./test.sh installs it";
  std::unique_ptr<ClassServerProcess> a = otherServer("a");
  std::unique_ptr<ClassServerProcess> b = otherServer("b");
  ASSERT_TRUE(a->running() && b->running());
  Proxy proxy(dir_.path("nginx"));
  ASSERT_EQ(proxy.start({a->port(), b->port()}), "");

  sendTo(proxy.port());
  Visitor mariya = signedInTeacher("Мария Ивановна");
  MadeClass made = madeClass(mariya, "8 Б", "Аня\nБоря\n");
  ASSERT_EQ(made.personalCodes.size(), 2u);
  RowId task = openTask(mariya, made.id);
  std::vector<Visitor> pupils;
  for (std::size_t i = 0; i < 2; ++i) {
    Answer signIn = postJson("/api/class/sign-in", {},
                             "{\"classCode\":\"" + made.code + "\",\"personalCode\":\"" + made.personalCodes[i] + "\"}");
    ASSERT_EQ(signIn.status, 200) << signIn.body;
    EXPECT_NE(signIn.header("Set-Cookie").find("; Secure"), std::string::npos) << "HTTPS at the proxy";
    pupils.push_back({"", cookieOf(signIn), ""});
  }
  // Two requests in a row go to the two servers in turn.
  const std::string handIn = "/api/class/tasks/" + std::to_string(task) + "/hand-in";
  ASSERT_EQ(postJson(handIn, pupils[0], sourceJson(kRightProgram)).status, 200);
  ASSERT_EQ(postJson(handIn, pupils[1], sourceJson(kWrongProgram)).status, 200);
  for (const char* server : {"a", "b"})
    EXPECT_TRUE(logShows(server, "POST " + handIn + " 200")) << "no hand-in through " << server << ":\n" << readLog(server);

  std::string gradebooks[2];
  for (int i = 0; i < 2; ++i) {
    sendTo(i == 0 ? a->port() : b->port());
    gradebooks[i] = get(classPath(made.id) + "/gradebook.csv", mariya).body;
  }
  EXPECT_EQ(gradebooks[0], gradebooks[1]);
  for (const char* name : {"Аня", "Боря"}) EXPECT_NE(gradebooks[0].find(name), std::string::npos) << gradebooks[0];
  EXPECT_EQ(store_->handInSummaries(made.id).size(), 2u);
}

// The access table of one server asked of another: the sessions, the class and its
// hand-in are made through the test's own server, every route is then sent to a
// second server process, with two more classes on the database, so that each
// teacher has two of the four.
TEST_P(ClassSideBySideTest, EveryRouteOfAnotherServerAnswersASessionAsItsOwnServerWould) {
  std::unique_ptr<ClassServerProcess> other = otherServer("other");
  ASSERT_TRUE(other->running());
  expectEveryRouteAnswersAsTheTableSays([&] {
    for (const char* name : {"Мария Ивановна", "Пётр Петрович"}) {
      std::optional<TeacherRecord> owner = store_->teacherByName(name);
      ASSERT_TRUE(owner);
      ASSERT_TRUE(store_->addClass(owner->id, std::string("Кружок ") + name, newClassCode(), newCodeSalt(), 1));
    }
    sendTo(other->port());
  });
  EXPECT_TRUE(other->stop());
}

}  // namespace
}  // namespace tivelka::test

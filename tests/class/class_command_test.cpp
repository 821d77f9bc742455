// "tivelka class ..." as an administrator, a teacher and a lab computer run it: the
// help and the refusals with their exit statuses, add-teacher reading the password
// twice from standard input, a backup taken while hand-ins arrive, submit against a
// running server with the codes from the environment, and serve itself as a process:
// started, serving the site and the requests, over TLS too, stopped by SIGTERM.

#include <poll.h>
#include <signal.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>

#include "batch/batch_command_fixture.h"
#include "class/class_server_fixture.h"
#include "class/sqlite_store.h"

namespace tivelka::test {
namespace {

using Clock = std::chrono::steady_clock;

// "tivelka class serve" run as a process, its standard output read as it comes.
class ServeProcess {
 public:
  // Starts the child with empty standard input, its standard output on a pipe and its standard
  // error in .serve-stderr under `dir`, which the tests read when a start fails or is refused.
  ServeProcess(const TemporaryDirectory& dir, std::vector<std::string> arguments) {
    int ends[2];
    // Close-on-exec keeps the child from inheriting the pipe's own two descriptors; the copy that
    // dup2 puts on descriptor 1 has no such flag and stays open. A stray write end in another
    // process would hold back the end of output that exitStatus() waits for.
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    std::string err = dir.path(".serve-stderr");
    // O_TRUNC empties the file at each start, so that what a test finds there belongs to the
    // latest process.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Callers pass just the words that follow "serve"; the program's path becomes argv[0].
    arguments.insert(arguments.begin(), {TIVELKA_BINARY, "class", "serve"});
    std::vector<char*> argv;
    // These pointers lead into the strings of `arguments`, which must not change from here until
    // the spawn has returned.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // posix_spawn returns an error number and may leave the pid unspecified, so it is set back to
    // 0, which the destructor takes for no process.
    if (posix_spawn(&pid_, TIVELKA_BINARY, &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    // With the parent's write end closed, reading here comes to an end once the child has exited.
    out_ = ends[0];
  }
  // Ends a process that a test left running, as when an ASSERT returns early. SIGKILL cannot be
  // caught, so the wait after it does not depend on the server's own stopping, and it leaves no
  // zombie.
  ~ServeProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  // A copy would signal the same process and close the same descriptor a second time.
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;

  // Reads until the output holds `wanted` (or, for an empty one, ends), or the deadline
  // passes; whether it came.
  bool waitFor(const std::string& wanted, std::chrono::seconds within = std::chrono::seconds(20)) {
    // One deadline holds for the whole call, so output that trickles in does not prolong the wait.
    const Clock::time_point deadline = Clock::now() + within;
    // What earlier calls gathered is searched first, so text that has already come is found
    // without reading. The empty string needs its own condition, since find() would match it at
    // once instead of reading on to the end.
    while (wanted.empty() || output_.find(wanted) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd ready{out_, POLLIN, 0};
      if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0) return false;
      char buffer[1024];
      ssize_t got = ::read(out_, buffer, sizeof buffer);
      // The end of output is success when that is what was waited for. With text wanted it fails
      // at once, without sitting out the deadline, since the loop has just searched all that came.
      if (got <= 0) return wanted.empty() || output_.find(wanted) != std::string::npos;
      // Searching the gathered output and not the single buffer finds text that was split between
      // two reads.
      output_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }
  // The port the output says the server listens on, or 0.
  int port() const {
    std::smatch found;
    return std::regex_search(output_, found, std::regex("слушает [^ ]*:([0-9]+),")) ? std::stoi(found[1]) : 0;
  }
  // Sends SIGTERM and waits for the exit: its status, or -1 after the deadline.
  int stop() {
    ::kill(pid_, SIGTERM);
    // This also gathers what the server prints while stopping, so output() holds its last lines
    // afterwards.
    return exitStatus();
  }
  // Waits for the exit: its status, or -1 when it still runs at the deadline.
  int exitStatus() {
    // The exit is recognised by the end of standard output, because that wait can have a deadline
    // and waitpid() here has none. Reading on also keeps the child from blocking on a full pipe.
    bool ended = waitFor("");
    int status = 0;
    // Without the kill, the waitpid() below could block for as long as the server runs.
    if (!ended) ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    // The process is reaped and its number may be given to another one, so the destructor must not
    // signal it.
    pid_ = 0;
    // An end by a signal gives -1 too, so a server that SIGTERM simply kills does not pass for one
    // that stopped in order.
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Holds what has been read so far, not all that the process may have written.
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = 0;
  int out_ = -1;
  std::string output_;
};

// The fixture's server and `store_` stay up while the commands run as processes of their own on
// the same database, so each side must see what the other wrote.
class ClassCommandTest : public ClassServerTest {
 protected:
  Outcome tivelka(std::vector<std::string> arguments, const std::string& input = "",
                  const std::vector<std::string>& environment = {}) {
    return runTivelka(dir_, std::move(arguments), input, false, environment);
  }
  std::string database() const { return database_->dbOption(); }
};

TEST_P(ClassCommandTest, EveryClassCommandAnswersHelpAndRefusesWhatItCannotDoWithItsStatus) {
  for (std::vector<std::string> asked : std::vector<std::vector<std::string>>{
           {"class", "--help"}, {"class", "help"}, {"class", "serve", "--help"},
           {"class", "add-teacher", "--help"}, {"class", "backup", "-h"}, {"class", "submit", "--help"}}) {
    Outcome help = tivelka(asked);
    EXPECT_EQ(help.exitStatus, 0) << asked[1];
    EXPECT_NE(help.out.find("tivelka class submit АДРЕС ЗАДАНИЕ ПРОГРАММА"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
  }
  EXPECT_NE(tivelka({"--help"}).out.find("tivelka class serve [--listen"), std::string::npos);

  struct Refusal {
    std::vector<std::string> words;
    // Submit refuses with 2, because its 1 says that the program was handed in and did not pass.
    int status;
    std::string message;
  };
  // The messages are parts of what is printed. Some refusals lean on the surroundings: 70000 is
  // above the highest port, 65535; port() is already held by the fixture's server; and one backup
  // names a directory as its database file.
  const Refusal refusals[] = {
      {{"class"}, 1, "команде class нужно слово"},
      {{"class", "teach"}, 1, "неизвестная команда class teach"},
      {{"class", "serve", "--listen", "8028"}, 1, "--listen 8028: нужно АДРЕС:ПОРТ"},
      {{"class", "serve", "--listen", "127.0.0.1:70000"}, 1, "нужно АДРЕС:ПОРТ"},
      {{"class", "serve", "--tls-cert", "a.pem"}, 1, "--tls-cert и --tls-key задаются вместе"},
      {{"class", "serve", "--db", "postgresql://127.0.0.1:1/class"}, 1, "нет связи с базой PostgreSQL"},
      {{"class", "serve", "--db", "sqlite:"}, 1, "нужна база вида sqlite:ФАЙЛ"},
      {{"class", "serve", "лишнее"}, 1, "лишнее слово"},
      {{"class", "serve", "--site", "/no/such/folder", "--db", "sqlite:" + dir_.path("s.db"), "--listen",
        "127.0.0.1:0"},
       1, "нет папки браузерной версии"},
      {{"class", "serve", "--db", "sqlite:" + dir_.path("s.db"), "--listen", "127.0.0.1:" + std::to_string(port())},
       1, "не занять"},
      {{"class", "serve", "--tls-cert", dir_.path("none.pem"), "--tls-key", dir_.path("none.key"), "--db",
        "sqlite:" + dir_.path("s.db")},
       1, "сертификат или ключ TLS не читается"},
      {{"class", "add-teacher"}, 1, "нужно одно имя"},
      {{"class", "backup", "--db", database(), database_->place()}, 1, "это сама база"},
      {{"class", "backup", "--db", database(), dir_.path("no/such/copy.db")}, 1, "копия не записана"},
      {{"class", "backup", "--db", "sqlite:" + dir_.root().string(), dir_.path("copy.db")}, 1, "база данных"},
      {{"class", "submit", "http://127.0.0.1"}, 2, "нужны АДРЕС, ЗАДАНИЕ и ПРОГРАММА"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.words.back());
    Outcome refused;
    if (refusal.words.size() > 1 && refusal.words[1] == "serve") {
      // A server that starts where it should not is ended at the deadline.
      ServeProcess serve(dir_, std::vector<std::string>(refusal.words.begin() + 2, refusal.words.end()));
      // The braces evaluate from left to right, and that order matters: exitStatus() waits for the
      // end and gathers the output that the next two values are read from.
      refused = {serve.exitStatus(), serve.output(), contentOf(dir_.path(".serve-stderr"))};
    } else {
      refused = tivelka(refusal.words);
    }
    EXPECT_EQ(refused.exitStatus, refusal.status);
    // rfind with position 0 matches at the start alone, so this asks for a prefix.
    EXPECT_EQ(refused.err.rfind("tivelka: ", 0), 0u) << refused.err;
    EXPECT_NE(refused.err.find(refusal.message), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");
  }
}

TEST_P(ClassCommandTest, AddTeacherReadsThePasswordTwiceFromStandardInputIntoTheDatabaseTheServerUses) {
  struct Step {
    std::vector<std::string> words;
    std::string input;
    int status;
    std::string said;  // on standard output when it succeeds, on standard error when not
  };
  const std::string db = database();
  // The steps run in order on one database: the sixth is refused because the first made that
  // teacher. "девятьзнк" has 9 letters but 18 bytes in UTF-8, so its refusal shows that the limit
  // of 10 counts characters.
  const Step steps[] = {
      {{"Анна Петровна"}, "пароль из двух\nпароль из двух\n", 0, "Учитель Анна Петровна заведён.\n"},
      {{"Борис"}, "пароль первый\nпароль второй\n", 1, "пароли не совпали"},
      {{"Борис"}, "пароль один раз\n", 1, "пароль не введён"},
      {{"Борис"}, "", 1, "пароль не введён"},
      {{"Борис"}, "девятьзнк\nдевятьзнк\n", 1, "пароль - не короче 10 знаков"},
      {{"Анна Петровна"}, "другой пароль\nдругой пароль\n", 1, "уже есть (новый пароль: --new-password)"},
      {{"Никто", "--new-password"}, "другой пароль\nдругой пароль\n", 1, "учителя Никто нет"},
      {{"Бо\x1b[2Jрис"}, "пароль из двух\nпароль из двух\n", 1, "имя учителя не принято"},
      {{std::string(300, 'x')}, "пароль из двух\nпароль из двух\n", 1, "имя учителя не принято"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.words[0].substr(0, 20) + " / " + step.input);
    std::vector<std::string> words = {"class", "add-teacher", "--db", db};
    words.insert(words.end(), step.words.begin(), step.words.end());
    Outcome outcome = tivelka(words, step.input);
    EXPECT_EQ(outcome.exitStatus, step.status) << outcome.err;
    // A success is announced on standard output, a refusal on standard error.
    EXPECT_NE((step.status == 0 ? outcome.out : outcome.err).find(step.said), std::string::npos)
        << outcome.out << outcome.err;
  }
  EXPECT_EQ(store_->teacherByName("Борис"), std::nullopt) << "nothing half-made is left";

  // Signs in through the fixture's running server, which shows that it sees what the command wrote
  // from another process.
  auto signIn = [&](const std::string& password) {
    return send("POST", "/teacher/sign-in", {},
                httplib::detail::params_to_query_str({{"name", "Анна Петровна"}, {"password", password}}),
                "application/x-www-form-urlencoded")
        .status;
  };
  EXPECT_EQ(signIn("пароль из двух"), 303);
  Outcome renewed = tivelka({"class", "add-teacher", "--db", db, "--new-password", "Анна Петровна"},
                            "новый пароль!\r\nновый пароль!\r\n");
  EXPECT_EQ(renewed.exitStatus, 0) << renewed.err;
  // The new password replaces the old one; both do not work side by side.
  EXPECT_EQ(signIn("пароль из двух"), 401);
  EXPECT_EQ(signIn("новый пароль!"), 303) << "a line may end in CR LF";
  // The prefix is that of an encoded Argon2id hash, so the password itself is not what is stored.
  EXPECT_EQ(store_->teacherByName("Анна Петровна")->passwordHash.rfind("$argon2id$", 0), 0u);
}

TEST_P(ClassCommandTest, ABackupTakenWhileHandInsArriveIsAWholeDatabaseWithEveryOneAcknowledgedBefore) {
  Visitor teacher = signedInTeacher("Мария Ивановна");
  MadeClass made = madeClass(teacher, "8 Б", "Аня\nБоря\n");
  RowId task = openTask(teacher, made.id);
  Visitor pupils[] = {signedInPupil(made, 0, "Аня"), signedInPupil(made, 1, "Боря")};
  std::atomic<bool> stop{false};
  // Raised after an answer of 200, so a hand-in counted here is one the server has acknowledged.
  std::atomic<int> acknowledged{0};
  std::vector<std::thread> writers;
  for (const Visitor& pupil : pupils)
    writers.emplace_back([&, pupil] {
      while (!stop)
        if (postJson("/api/class/tasks/" + std::to_string(task) + "/hand-in", pupil, sourceJson(kRightProgram))
                .status == 200)
          ++acknowledged;
    });
  // Four acknowledged hand-ins show that the writers are under way before the copy starts. The
  // deadline keeps the test from hanging if none are accepted; the ASSERT_GE on `before` then
  // reports it.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
  while (acknowledged < 4 && Clock::now() < deadline) std::this_thread::yield();
  // Read before the backup starts, since those hand-ins must be in the copy. Later ones may or may
  // not be: with 5 here, a copy holding 5 or 9 is right and one holding 4 is not.
  int before = acknowledged;
  Outcome backup = tivelka({"class", "backup", "--db", database(), dir_.path("copy.db")});
  stop = true;
  // The threads are joined before the first ASSERT, which may return from the test: destroying a
  // thread that is still joinable ends the whole program.
  for (std::thread& writer : writers) writer.join();
  ASSERT_EQ(backup.exitStatus, 0) << backup.err;
  EXPECT_EQ(backup.out, "Копия базы записана в " + dir_.path("copy.db") + ".\n");
  ASSERT_GE(before, 4) << "hand-ins arrived while the copy was taken";

  sqlite3* copy = nullptr;
  // Opened read-only, so the checks cannot change the copy they judge.
  ASSERT_EQ(sqlite3_open_v2(dir_.path("copy.db").c_str(), &copy, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // Gives the first column of the first row as text, or an empty string when the query fails or
  // has no row. The text belongs to the statement, so it is copied into `value` before the
  // finalize.
  auto single = [&](const char* sql) {
    sqlite3_stmt* statement = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(copy, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return value;
  };
  EXPECT_EQ(single("PRAGMA integrity_check"), "ok");
  int copied = std::stoi(single("SELECT count(*) FROM hand_ins"));
  EXPECT_GE(copied, before);
  // A copy that mixed two moments of the database could hold a hand-in without its grading.
  EXPECT_EQ(single("SELECT count(*) FROM hand_ins WHERE id NOT IN (SELECT hand_in_id FROM gradings)"), "0")
      << "every hand-in in the copy has its grading";
  sqlite3_close(copy);
  // The class server's own store must be able to open the copy, not just SQLite.
  SqliteStore reopened(dir_.path("copy.db"));
  EXPECT_EQ(reopened.pupilsOf(made.id).size(), 2u);
}

TEST_P(ClassCommandTest, SubmitHandsInAFileWithTheCodesFromTheEnvironmentAndSaysTheResultByItsStatus) {
  Visitor teacher = signedInTeacher("Мария Ивановна");
  MadeClass made = madeClass(teacher, "8 Б", "Аня\n");
  RowId task = openTask(teacher, made.id);
  dir_.put("right.zks", kRightProgram);
  dir_.put("wrong.zks", kWrongProgram);
  // The assembled program lets the second case hand in a .zkb file where the others name sources.
  ASSERT_EQ(shellOutput(dir_.root().string(), "tivelka asm right.zks -o right.zkb").second, 0);
  const std::vector<std::string> codes = {"TIVELKA_CLASS_CODE=" + made.code,
                                          "TIVELKA_PERSONAL_CODE=" + made.personalCodes[0]};
  // The closing slash checks that an address written that way is accepted.
  const std::string url = origin() + "/";
  struct Case {
    std::string task, file;
    std::vector<std::string> environment;
    int status;
    std::string said;
  };
  // The task is named by its number in the first case and by its title in the others. Status 0
  // means handed in and passed, 1 handed in but not passed, 2 not handed in, with the reason on
  // standard error.
  const Case cases[] = {
      {std::to_string(task), "right.zks", codes, 0, "Сдано: 6 из 6 баллов, оценка 5\n"},
      {"Сумма", "right.zkb", codes, 0, "Пример \"второй пример\": зачтено\n"},
      {"Сумма", "wrong.zks", codes, 1,
       "Пример \"пример\": не зачтено: строка табло 1: ожидалось \"12\", пришло \"5\"\n"},
      {"Сумма", "wrong.zks", codes, 1, "Скрытые случаи: зачтено 0 из 1\n"},
      {"Произведение", "right.zks", codes, 2, "задания Произведение среди открытых нет: открыты "},
      {"Сумма", "right.zks", {codes[0], "TIVELKA_PERSONAL_CODE=0000 0000 0000"}, 2,
       "сервер: Неверный код класса или личный код."},
      {"Сумма", "none.zks", codes, 2, "none.zks"},
  };
  std::size_t handedIn = 0;
  for (const Case& each : cases) {
    SCOPED_TRACE(each.task + " " + each.file);
    Outcome outcome = tivelka({"class", "submit", url, each.task, dir_.path(each.file)}, "", each.environment);
    EXPECT_EQ(outcome.exitStatus, each.status) << outcome.err;
    EXPECT_NE((each.status == 2 ? outcome.err : outcome.out).find(each.said), std::string::npos)
        << outcome.out << outcome.err;
    if (each.status != 2) ++handedIn;
  }
  // The first four cases end with 0 or 1, so the store must hold exactly 4 hand-ins: the three
  // refused ones left nothing. This is asked before the submission below adds another.
  EXPECT_EQ(store_->handInsOf(store_->pupilsOf(made.id)[0].id, task).size(), handedIn);

  // Without the variables the codes are read from standard input, one a line.
  Outcome typed = tivelka({"class", "submit", url, "Сумма", dir_.path("right.zks")},
                          made.code + "\n" + made.personalCodes[0] + "\n");
  EXPECT_EQ(typed.exitStatus, 0) << typed.err;
  // With neither variables nor input, the command must give up rather than go on with empty codes.
  Outcome untyped = tivelka({"class", "submit", url, "Сумма", dir_.path("right.zks")});
  EXPECT_EQ(untyped.exitStatus, 2);
  EXPECT_NE(untyped.err.find("коды не введены"), std::string::npos) << untyped.err;

  // The first two addresses are refused for their form, a foreign scheme and no scheme at all; the
  // third is well formed, but nothing is expected to listen on port 1.
  for (const std::string& address : {std::string("ftp://127.0.0.1/"), std::string("127.0.0.1:8028"),
                                     std::string("http://127.0.0.1:1/")}) {
    Outcome unreachable = tivelka({"class", "submit", address, "Сумма", dir_.path("right.zks")}, "", codes);
    EXPECT_EQ(unreachable.exitStatus, 2) << address;
    EXPECT_NE(unreachable.err.find(address.rfind("http", 0) == 0 ? "нет связи с сервером" : "нужен адрес вида"),
              std::string::npos)
        << unreachable.err;
  }
}

// The commands on the server's own SQLite file: backup is SQLite's, and the refusals
// name files beside it.
INSTANTIATE_TEST_SUITE_P(, ClassCommandTest, ::testing::Values(SqlDialect::sqlite), dialectName);

// Has no server of its own in the test process: each test starts one as a process, on a database
// in its own temporary directory.
class ClassServeTest : public ::testing::Test {
 protected:
  TemporaryDirectory dir_;
};

TEST_F(ClassServeTest, ServeServesTheSiteAndTheRequestsUntilSigtermAndARestartFindsEverythingInPlace) {
  std::filesystem::create_directory(dir_.path("site"));
  dir_.put("site/index.html", "<!doctype html><title>Тивелька</title>");
  // Both runs get the same arguments, so the second opens the database file that the first left
  // behind.
  const std::vector<std::string> arguments = {"--listen", "127.0.0.1:0", "--db", "sqlite:" + dir_.path("class.db"),
                                              "--site", dir_.path("site")};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first start, an empty database" : "restart");
    ServeProcess serve(dir_, arguments);
    // Waiting for this line gathers the start message that port() and the check on the pupils'
    // address read.
    ASSERT_TRUE(serve.waitFor("Остановка: Ctrl-C.\n")) << serve.output() << contentOf(dir_.path(".serve-stderr"));
    EXPECT_NE(serve.output().find("Ученикам: http://127.0.0.1:" + std::to_string(serve.port()) + "/,"),
              std::string::npos)
        << serve.output();
    httplib::Client client("127.0.0.1", serve.port());
    httplib::Result site = client.Get("/");
    // A failed request gives an empty result, which must not be dereferenced below.
    ASSERT_TRUE(site);
    EXPECT_EQ(site->status, 200);
    EXPECT_EQ(site->body, "<!doctype html><title>Тивелька</title>");
    // The browser version looks for this header on its own address before it asks
    // the class routes.
    EXPECT_EQ(site->get_header_value("Tivelka-Class-Server"), "1");
    httplib::Result hello = client.Get("/api/class/hello");
    ASSERT_TRUE(hello);
    EXPECT_NE(hello->body.find("\"server\":\"tivelka-class\""), std::string::npos) << hello->body;
    // Added in the first run alone: in the second, the sign-in succeeds only if the teacher was
    // kept in the file. Adding the same name again would be refused.
    if (run == 0) {
      Outcome added = runTivelka(dir_, {"class", "add-teacher", "--db", "sqlite:" + dir_.path("class.db"), "Мария"},
                                 "пароль учителя\nпароль учителя\n");
      EXPECT_EQ(added.exitStatus, 0) << added.err;
    }
    // The teacher added while the first server ran signs in to either.
    httplib::Result signIn = client.Post("/teacher/sign-in", {{"Origin", "http://127.0.0.1:" + std::to_string(serve.port())}},
                                         httplib::detail::params_to_query_str({{"name", "Мария"}, {"password", "пароль учителя"}}),
                                         "application/x-www-form-urlencoded");
    ASSERT_TRUE(signIn);
    EXPECT_EQ(signIn->status, 303);
    // Status 0 means that the server handled SIGTERM and returned by itself; being killed by it
    // would give -1.
    EXPECT_EQ(serve.stop(), 0) << serve.output();
    EXPECT_NE(serve.output().find("Сервер класса остановлен.\n"), std::string::npos) << serve.output();
  }
}

TEST_F(ClassServeTest, OverTlsThePagesAreServedAndTheCookiesAreSecure) {
  // "command -v" prints nothing when the program is not found, so an empty output stops the test
  // here with a clear reason.
  ASSERT_NE(shellOutput(".", "command -v openssl").first, "") << "openssl is needed to make the test's certificate";
  ASSERT_EQ(shellOutput(dir_.root().string(),
                        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                        "-keyout key.pem -out cert.pem 2>/dev/null")
                .second,
            0);
  {
    ASSERT_TRUE(startSecrets());
    // The block closes this store before the server process opens the same file.
    SqliteStore store(dir_.path("class.db"));
    store.addTeacher("Мария", *passwordHash("пароль учителя"), 1);
  }
  ServeProcess serve(dir_, {"--listen", "127.0.0.1:0", "--db", "sqlite:" + dir_.path("class.db"), "--tls-cert",
                            dir_.path("cert.pem"), "--tls-key", dir_.path("key.pem")});
  ASSERT_TRUE(serve.waitFor("Остановка: Ctrl-C.\n")) << serve.output() << contentOf(dir_.path(".serve-stderr"));
  EXPECT_NE(serve.output().find("https://127.0.0.1:"), std::string::npos) << serve.output();
  httplib::SSLClient client("127.0.0.1", serve.port());
  // The certificate made above is self-signed, so no authority the client knows could vouch for
  // it.
  client.enable_server_certificate_verification(false);
  // The origin sent with the form must name https and the actual port, as a browser on this
  // server's page would.
  const std::string origin = "https://127.0.0.1:" + std::to_string(serve.port());
  httplib::Result signIn = client.Post("/teacher/sign-in", {{"Origin", origin}},
                                       "name=%D0%9C%D0%B0%D1%80%D0%B8%D1%8F&password=%D0%BF%D0%B0%D1%80%D0%BE%D0%BB%D1%8C"
                                       "%20%D1%83%D1%87%D0%B8%D1%82%D0%B5%D0%BB%D1%8F",
                                       "application/x-www-form-urlencoded");
  ASSERT_TRUE(signIn) << httplib::to_string(signIn.error());
  EXPECT_EQ(signIn->status, 303);
  std::string cookie = signIn->get_header_value("Set-Cookie");
  // Secure keeps the session cookie off plain HTTP, and HttpOnly keeps it from scripts in the
  // page.
  EXPECT_NE(cookie.find("; Secure"), std::string::npos) << cookie;
  EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos) << cookie;
  httplib::Client plain("127.0.0.1", serve.port());
  // The port expects a TLS handshake, so a plain request gets no HTTP answer and its result is
  // empty, which converts to false.
  EXPECT_FALSE(plain.Get("/api/class/hello")) << "plain HTTP is not answered on the TLS port";
  EXPECT_EQ(serve.stop(), 0);
}

}  // namespace
}  // namespace tivelka::test

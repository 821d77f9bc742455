/*
 * Picks a class command by its first word and runs it to an exit status. A command parses its own
 * options, answers --help before anything else, adds its complaints to the parsed arguments and
 * lets understood() print them. Those that need a database then go through databaseNamed and
 * openStore, which print their own errors, so that the caller just returns. Serving lasts until a
 * stop signal; the other commands do one job and end.
 */
#include "class/class_command.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <thread>

#include "base/escaped_text.h"
#include "batch/batch_arguments.h"
#include "batch/batch_files.h"
#include "batch/batch_output.h"
#include "batch/batch_usage.h"
#include "class/class_file.h"
#include "class/class_limits.h"
#include "class/class_secrets.h"
#include "class/class_server.h"
#include "class/class_submit.h"
#include "class/postgres_store.h"
#include "class/sqlite_store.h"
#include "platform/terminal/stop_signals.h"
#include "platform/terminal/typed_line.h"
#include "platform/wall_clock.h"

namespace tivelka {
namespace {

constexpr const char* kDefaultDatabase = "sqlite:tivelka-class.db";
// The status of a refused or failed command, except submit, which answers with kSubmitFailed or
// with what submitHandIn returns.
constexpr int kExitError = 1;

// The flag tells whether a value follows the option: those marked true are read with value(),
// while --new-password, marked false, is just asked about with has().
constexpr OptionDescription kServeOptions[] = {
    {"--listen", true}, {"--db", true}, {"--site", true}, {"--tls-cert", true}, {"--tls-key", true}};
constexpr OptionDescription kAddTeacherOptions[] = {{"--db", true}, {"--new-password", false}};
constexpr OptionDescription kBackupOptions[] = {{"--db", true}};
constexpr OptionDescription kExportOptions[] = {{"--db", true}, {"--class", true}};
constexpr OptionDescription kImportOptions[] = {{"--db", true}, {"--teacher", true}};

// Called once a command has added its own complaints with fail(), and before any database or file
// is touched. The commands look at arguments.help first, so a request for help is answered even
// when other words are wrong.
bool understood(const ParsedArguments& arguments) {
  if (arguments.error.empty()) return true;
  printProgramError(arguments.error + " (tivelka class --help)");
  return false;
}

// What --db names: "sqlite:FILE" or a PostgreSQL address; nothing after saying why not.
std::optional<std::string> databaseNamed(const ParsedArguments& arguments) {
  std::string database = arguments.value("--db").value_or(kDefaultDatabase);
  if (namesPostgres(database)) return database;
  constexpr std::string_view kScheme = "sqlite:";
  // Both halves are needed: the comparison refuses another scheme or a bare file name, and the
  // size test refuses "sqlite:" with no file after it. Past this point a database that is not
  // PostgreSQL has the prefix that sqliteFile cuts off.
  if (database.compare(0, kScheme.size(), kScheme) != 0 || database.size() == kScheme.size()) {
    printProgramError("--db " + database +
                      ": нужна база вида sqlite:ФАЙЛ или postgresql://... (tivelka class --help)");
    return std::nullopt;
  }
  return database;
}

// Cuts seven characters without looking at them, so the text must have come through databaseNamed
// and must not be a PostgreSQL address: "sqlite:tivelka-class.db" gives "tivelka-class.db".
std::string sqliteFile(const std::string& database) { return database.substr(std::strlen("sqlite:")); }

// The database as the terminal may show it.
std::string shownDatabase(const std::string& database) {
  return namesPostgres(database) ? withoutPassword(database) : sqliteFile(database);
}

// Turns a StoreError thrown while opening into a printed message and a null pointer. Callers must
// test the pointer and need not print anything more. Errors of later calls on the store are not
// covered here.
std::unique_ptr<ClassStore> openStore(const std::string& database) {
  try {
    if (namesPostgres(database)) return std::make_unique<PostgresStore>(database);
    return std::make_unique<SqliteStore>(sqliteFile(database));
  } catch (const StoreError& error) {
    printProgramError(error.what());
    return nullptr;
  }
}

// "ADDRESS:PORT", "[IPV6]:PORT" or ":PORT" (every address).
bool readListen(const std::string& text, ServerSettings& settings) {
  // The last colon parts host from port, since an IPv6 address has colons of its own: "[::1]:8028"
  // splits at index 5 into "[::1]" and "8028", and the brackets then come off, leaving "::1".
  std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  int port = -1;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data() + colon + 1, end, port);
  // The whole tail must be the number: "80a" stops before the end, "70000" is out of range, and a
  // value too big for int comes back as an error. Port 0 passes. The settings are written after
  // this test, so a refused text leaves them as they were.
  if (error != std::errc() || stop != end || port < 0 || port > 65535 || colon + 1 == text.size())
    return false;
  settings.host = host.empty() ? "0.0.0.0" : host;
  settings.port = port;
  return true;
}

// The browser version from the tivelka-web package, beside this program's data.
std::string installedSite() {
  // The last part of the data directory is replaced, so "/usr/share/tivelka" gives
  // "/usr/share/tivelka-web". The directory must be written without a slash at its end, or the new
  // name would land inside it. Without any slash the result is "./tivelka-web".
  std::string data = TIVELKA_INSTALL_DATA_DIR;
  std::size_t slash = data.rfind('/');
  return (slash == std::string::npos ? std::string(".") : data.substr(0, slash)) + "/tivelka-web";
}

int serveCommand(std::span<char* const> words) {
  ParsedArguments arguments = parseArguments(words, kServeOptions);
  if (arguments.help) return printUsage(UsageTopic::classServer);
  if (!arguments.files.empty()) arguments.fail("лишнее слово " + arguments.files[0]);
  ServerSettings settings;
  if (std::optional<std::string> listen = arguments.value("--listen"); listen && !readListen(*listen, settings))
    arguments.fail("--listen " + *listen + ": нужно АДРЕС:ПОРТ, например 0.0.0.0:8028");
  settings.tlsCertificate = arguments.value("--tls-cert").value_or("");
  settings.tlsKey = arguments.value("--tls-key").value_or("");
  // The two are unequal when exactly one of the pair is empty, so neither or both pass. An option
  // given with an empty value counts as not given.
  if (settings.tlsCertificate.empty() != settings.tlsKey.empty())
    arguments.fail("--tls-cert и --tls-key задаются вместе");
  if (!understood(arguments)) return kExitError;
  std::optional<std::string> database = databaseNamed(arguments);
  if (!database) return kExitError;
  bool siteNamed = arguments.has("--site");
  settings.site = arguments.value("--site").value_or(installedSite());
  // Tells the server whether the site's place was asked for by the user or is just the installed
  // default, which may be absent; the line for pupils below then says that the browser version is
  // not installed.
  settings.siteOptional = !siteNamed;
  if (!startSecrets()) {
    printProgramError("libsodium не запускается: нет источника случайных чисел");
    return kExitError;
  }
  holdStopSignals();  // before any thread is made, so that every thread holds them
  // The store is made before the server that works on it, so on leaving the function the server is
  // destroyed first.
  std::unique_ptr<ClassStore> store = openStore(*database);
  if (!store) return kExitError;
  ClassServer server(*store, settings);
  if (std::string error = server.start(); !error.empty()) {
    printProgramError(error);
    return kExitError;
  }
  std::string scheme = settings.tlsCertificate.empty() ? "http" : "https";
  // A wildcard address is good for listening but is not one to type into a browser, so the printed
  // links carry a placeholder for the server's name instead.
  bool everyAddress = settings.host == "0.0.0.0" || settings.host == "::";
  // The port is taken from the started server and not from the settings, because port 0 is
  // accepted and asks the system to choose a free one.
  std::string address = scheme + "://" + (everyAddress ? std::string("АДРЕС-СЕРВЕРА") : settings.host) +
                        ":" + std::to_string(server.port());
  std::printf("Сервер класса слушает %s:%d, база %s.\n", settings.host.c_str(), server.port(),
              shownDatabase(*database).c_str());
  std::printf("Ученикам: %s/%s, учителю: %s/teacher/. Остановка: Ctrl-C.\n", address.c_str(),
              server.siteServed() ? "" : " (браузерная версия не установлена)", address.c_str());
  // Output to a pipe or a log file is held in a buffer, and without the flush these lines could
  // stay unseen for as long as the server runs.
  std::fflush(stdout);
  // Serving goes to a thread of its own so that this one can wait for the signal. stop() has to
  // come before join(), which waits for serve() to return; the thread uses the local server by
  // reference, so it must be joined before the function ends.
  std::thread serving([&] { server.serve(); });
  waitForStopSignal();
  server.stop();
  serving.join();
  std::printf("Сервер класса остановлен.\n");
  return 0;
}

std::optional<std::string> typedPassword() {
  std::optional<std::string> first = readTypedLine("Пароль: ", true);
  // The second prompt is skipped when the first gave nothing, so an ended input leads straight to
  // the one message below.
  std::optional<std::string> second = first ? readTypedLine("Пароль ещё раз: ", true) : std::nullopt;
  if (!first || !second) {
    printProgramError("пароль не введён");
    return std::nullopt;
  }
  if (*first != *second) {
    printProgramError("пароли не совпали");
    return std::nullopt;
  }
  // The lower bound counts characters and the upper one bytes. Ten Cyrillic letters are 10 towards
  // the shortest length but 20 bytes of UTF-8 towards the longest.
  if (characterCount(*first) < kPasswordShortest || first->size() > kPasswordLongest) {
    printProgramError("пароль - не короче " + std::to_string(kPasswordShortest) + " знаков и не длиннее " +
                      std::to_string(kPasswordLongest) + " байт");
    return std::nullopt;
  }
  return first;
}

int addTeacherCommand(std::span<char* const> words) {
  ParsedArguments arguments = parseArguments(words, kAddTeacherOptions);
  if (arguments.help) return printUsage(UsageTopic::classServer);
  if (arguments.files.size() != 1) arguments.fail("команде add-teacher нужно одно имя");
  if (!understood(arguments)) return kExitError;
  NameReading name = readName(arguments.files[0], kTeacherNameCharacters);
  if (!name.problem.empty()) {
    printProgramError("имя учителя не принято: " + name.problem);
    return kExitError;
  }
  std::optional<std::string> database = databaseNamed(arguments);
  if (!database || !startSecrets()) return kExitError;
  std::unique_ptr<ClassStore> store = openStore(*database);
  if (!store) return kExitError;
  std::optional<TeacherRecord> existing = store->teacherByName(name.name);
  bool renewing = arguments.has("--new-password");
  if (existing && !renewing) {
    printProgramError("учитель " + name.name + " уже есть (новый пароль: --new-password)");
    return kExitError;
  }
  if (!existing && renewing) {
    printProgramError("учителя " + name.name + " нет");
    return kExitError;
  }
  // Asked for after the name and the database have been checked, so that nobody types a password
  // twice just to hear that the teacher exists or is missing.
  std::optional<std::string> password = typedPassword();
  if (!password) return kExitError;
  std::optional<std::string> hash = passwordHash(*password);
  if (!hash) {
    printProgramError("пароль не захеширован: не хватило памяти");
    return kExitError;
  }
  try {
    if (existing) {
      store->setTeacherPassword(existing->id, *hash);
      std::printf("Пароль учителя %s заменён.\n", name.name.c_str());
    } else if (store->addTeacher(name.name, *hash, utcSecondsNow())) {
      std::printf("Учитель %s заведён.\n", name.name.c_str());
    } else {
      // Reached when the lookup above found no such teacher but addTeacher still refused, as when
      // another process added the same name while the password was being typed.
      printProgramError("учитель " + name.name + " уже есть");
      return kExitError;
    }
  } catch (const StoreError& error) {
    printProgramError(error.what());
    return kExitError;
  }
  return 0;
}

int backupCommand(std::span<char* const> words) {
  ParsedArguments arguments = parseArguments(words, kBackupOptions);
  if (arguments.help) return printUsage(UsageTopic::classServer);
  arguments.requireOneFile("backup");
  if (!understood(arguments)) return kExitError;
  std::optional<std::string> database = databaseNamed(arguments);
  if (!database) return kExitError;
  // sqliteFile and the cast to SqliteStore below hold just for a SQLite database, so a PostgreSQL
  // address has to leave here.
  if (namesPostgres(*database)) {
    printProgramError("базу PostgreSQL копирует pg_dump, см. руководство администратора");
    return kExitError;
  }
  const std::string& target = arguments.files[0];
  if (target == sqliteFile(*database)) {
    printProgramError(target + ": это сама база, копия должна быть другим файлом");
    return kExitError;
  }
  std::unique_ptr<ClassStore> opened = openStore(*database);
  // The cast of a null pointer is null, so the one test below also covers a store that did not
  // open, for which openStore has already printed the reason. The pointer is borrowed: opened
  // still owns the store.
  auto* store = dynamic_cast<SqliteStore*>(opened.get());
  if (!store) return kExitError;
  if (std::string error = store->backupTo(target); !error.empty()) {
    printProgramError(target + ": копия не записана: " + error);
    return kExitError;
  }
  std::printf("Копия базы записана в %s.\n", target.c_str());
  return 0;
}

// The class's number as the teacher's page shows it (and its address, /teacher/classes/N).
std::optional<RowId> classNumber(const std::string& text) {
  RowId number = 0;
  const char* end = text.data() + text.size();
  // Takes digits from the first character to the last: "12" gives 12, while "12a", " 12", "+12",
  // an empty text, zero, a negative number and one too big for RowId all give nothing.
  auto [stop, error] = std::from_chars(text.data(), end, number);
  if (error != std::errc() || stop != end || number <= 0) return std::nullopt;
  return number;
}

int exportCommand(std::span<char* const> words) {
  ParsedArguments arguments = parseArguments(words, kExportOptions);
  if (arguments.help) return printUsage(UsageTopic::classServer);
  arguments.requireOneFile("export");
  std::optional<std::string> number = arguments.value("--class");
  if (!number) arguments.fail("команде export нужен --class НОМЕР (номер - на странице класса у учителя)");
  // A missing number and an unreadable one get separate complaints, and either makes understood()
  // stop the command. That is why classId can be used further down without another test.
  std::optional<RowId> classId = number ? classNumber(*number) : std::nullopt;
  if (number && !classId) arguments.fail("--class " + *number + ": нужен номер класса, целое больше нуля");
  if (!understood(arguments)) return kExitError;
  std::optional<std::string> database = databaseNamed(arguments);
  if (!database) return kExitError;
  std::unique_ptr<ClassStore> store = openStore(*database);
  if (!store) return kExitError;
  std::optional<ClassCopy> copy;
  try {
    copy = store->classCopy(*classId);
  } catch (const StoreError& error) {
    printProgramError(error.what());
    return kExitError;
  }
  if (!copy) {
    printProgramError("класса номер " + *number + " в базе " + shownDatabase(*database) + " нет");
    return kExitError;
  }
  if (!writeOutputFile(arguments.files[0], classFileText(*copy), "")) return kExitError;
  std::printf("Класс %s (код %s) записан в %s: учеников %zu, заданий %zu, сдач %zu.\n",
              escapedText(copy->name).c_str(), copy->code.c_str(), escapedText(arguments.files[0]).c_str(),
              copy->pupils.size(), copy->tasks.size(), copy->handIns.size());
  return 0;
}

// Adds the copy to the teacher's classes, under a new class code when its own is
// another class's here; says what happened.
int addImportedClass(ClassStore& store, const TeacherRecord& teacher, ClassCopy copy) {
  const std::string oldCode = copy.code;
  // At most 100 calls to the store: the first with the copy's own code, the others with new ones.
  // Only a taken code leads to another turn; the other outcomes return. A StoreError passes
  // through to importCommand, which catches it.
  for (int tries = 0; tries < 100; ++tries) {
    ClassCopyAdded added = store.addClassCopy(teacher.id, copy);
    switch (added.outcome) {
      case ClassCopyAdded::Outcome::alreadyHere:
        printProgramError("этот класс уже перенесён сюда: номер " + std::to_string(added.classId) +
                          " (повторный перенос не делается)");
        return kExitError;
      case ClassCopyAdded::Outcome::codeTaken:
        // The copy is this function's own, so its code can be replaced freely. The pupils'
        // personal codes stay, which is why the messages below speak of the class code alone.
        copy.code = newClassCode();
        continue;
      case ClassCopyAdded::Outcome::added:
        std::printf("Класс %s перенесён к учителю %s: номер %lld, учеников %zu, заданий %zu, сдач %zu.\n",
                    escapedText(copy.name).c_str(), escapedText(teacher.name).c_str(),
                    static_cast<long long>(added.classId), copy.pupils.size(), copy.tasks.size(),
                    copy.handIns.size());
        if (copy.code == oldCode)
          std::printf("Код класса прежний (%s), личные коды учеников тоже: листки годятся.\n", oldCode.c_str());
        else
          std::printf("Код класса %s здесь занят, новый код класса: %s. Личные коды учеников прежние:\n"
                      "сообщите ученикам новый код класса (или раздайте листки со страницы учеников).\n",
                      oldCode.c_str(), copy.code.c_str());
        return 0;
    }
  }
  printProgramError("свободный код класса не нашёлся, повторите");
  return kExitError;
}

int importCommand(std::span<char* const> words) {
  ParsedArguments arguments = parseArguments(words, kImportOptions);
  if (arguments.help) return printUsage(UsageTopic::classServer);
  arguments.requireOneFile("import");
  std::optional<std::string> teacherName = arguments.value("--teacher");
  if (!teacherName) arguments.fail("команде import нужен --teacher ИМЯ: чьим станет класс");
  if (!understood(arguments)) return kExitError;
  std::optional<std::string> database = databaseNamed(arguments);
  if (!database) return kExitError;
  FileProblem problem;
  // The file is read, with kClassFileBytes as its limit, and parsed before the database is opened,
  // so a bad file ends the command with the store untouched.
  std::optional<std::string> text = readInputFile(arguments.files[0], kClassFileBytes, problem);
  if (!text) {
    printFileProblem(problem);
    return kExitError;
  }
  if (!startSecrets()) {  // a new class code may be needed
    printProgramError("libsodium не запускается: нет источника случайных чисел");
    return kExitError;
  }
  ClassFileReading reading = readClassFile(*text);
  if (!reading.copy) {
    printProgramError(arguments.files[0] + ": " + reading.problem + "; ничего не перенесено");
    return kExitError;
  }
  std::unique_ptr<ClassStore> store = openStore(*database);
  if (!store) return kExitError;
  try {
    std::optional<TeacherRecord> teacher = store->teacherByName(*teacherName);
    if (!teacher) {
      printProgramError("учителя " + *teacherName + " нет (заводит tivelka class add-teacher)");
      return kExitError;
    }
    // The limit is reached at equality: a teacher with kClassesPerTeacher classes gets no further
    // one.
    if (store->classesOf(teacher->id).size() >= kClassesPerTeacher) {
      printProgramError("у учителя " + *teacherName + " уже " + std::to_string(kClassesPerTeacher) +
                        " классов, больше нельзя");
      return kExitError;
    }
    return addImportedClass(*store, *teacher, std::move(*reading.copy));
  } catch (const StoreError& error) {
    // The message promises that nothing was moved, so addClassCopy must leave no part of the class
    // behind when it throws.
    printProgramError(std::string(error.what()) + "; ничего не перенесено");
    return kExitError;
  }
}

int submitCommand(std::span<char* const> words) {
  // An empty list of options: submit knows none of its own, just three words in a fixed order, and
  // the count is checked before they are indexed.
  ParsedArguments arguments = parseArguments(words, std::span<const OptionDescription>());
  if (arguments.help) return printUsage(UsageTopic::classServer);
  if (arguments.files.size() != 3) arguments.fail("команде submit нужны АДРЕС, ЗАДАНИЕ и ПРОГРАММА");
  if (!understood(arguments)) return kSubmitFailed;
  return submitHandIn(arguments.files[0], arguments.files[1], arguments.files[2]);
}

}  // namespace

int runClassCommand(std::span<char* const> words) {
  std::string_view command = words.empty() ? "" : words[0];
  // subspan(1) on an empty span is undefined, so an empty list is passed on as it is. The command
  // is then an empty text, matches no name and gets the message that lists the commands.
  std::span<char* const> rest = words.empty() ? words : words.subspan(1);
  if (command == "serve") return serveCommand(rest);
  if (command == "add-teacher") return addTeacherCommand(rest);
  if (command == "backup") return backupCommand(rest);
  if (command == "submit") return submitCommand(rest);
  if (command == "export") return exportCommand(rest);
  if (command == "import") return importCommand(rest);
  if (isHelpWord(command) || command == "help") return printUsage(UsageTopic::classServer);
  printProgramError(command.empty() ? std::string("команде class нужно слово: serve, add-teacher, backup, export, import или submit (tivelka class --help)")
                                    : "неизвестная команда class " + std::string(command) + " (tivelka class --help)");
  return kExitError;
}

}  // namespace tivelka

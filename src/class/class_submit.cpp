/*
 * Makes one hand-in from the command line and turns the outcome into an exit status. The URL is
 * split into a Server, the file becomes a JSON body and the two codes are read, all before
 * anything is sent. A Session then carries the sign-in cookie through the list of tasks, the
 * hand-in and the sign-out. Helpers that fail print their own message and return nothing, so
 * callers only have to stop.
 */
#include "class/class_submit.h"

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/escaped_text.h"
#include "base/source_text.h"
#include "batch/batch_files.h"
#include "batch/batch_output.h"
#include "class/class_grading.h"
#include "class/class_secrets.h"
#include "files/formats/memory_image.h"
#include "platform/terminal/typed_line.h"

namespace tivelka {
namespace {

using nlohmann::json;

// Bounds sending the request as well as connecting.
constexpr int kConnectSeconds = 10;
// Grading may take the task's bounds: the answer is waited for long.
constexpr int kAnswerSeconds = 600;

// One address in two forms: `origin` opens the connection and fills the Origin header, `authority`
// fills Host.
struct Server {
  std::string origin;  // scheme://host[:port]
  std::string authority;  // host[:port]
};

std::optional<Server> serverOf(std::string url) {
  std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return std::nullopt;
  std::string name = url.substr(0, scheme);
  if (name != "http" && name != "https") return std::nullopt;
  std::string authority = url.substr(scheme + 3);
  authority = authority.substr(0, authority.find('/'));
  if (authority.empty()) return std::nullopt;
  return Server{name + "://" + authority, authority};
}

// The program's request body: {"source": TEXT} or {"image": BASE64}; nothing after
// printing why the file cannot be used.
std::optional<json> programBody(const std::string& file) {
  FileProblem problem;
  if (isImageFileName(file)) {
    std::optional<MemoryCells> memory = readImageFile(file, problem);
    // An image is raw bytes, which a JSON string cannot hold, hence the base64.
    if (memory) return json{{"image", base64Of(memoryImageBytes(*memory))}};
  } else {
    std::optional<std::string> text = readSourceFile(file, SourceEncoding::detected, problem);
    if (text) return json{{"source", sourceTextInUtf8(*text)}};
  }
  // Reached only when the reader chosen by the file's name returned nothing.
  printFileProblem(problem);
  return std::nullopt;
}

// The environment variable wins over the prompt, which lets a script run unattended; one set but
// empty counts as not set.
std::optional<std::string> code(const char* variable, const char* prompt, bool hidden) {
  if (const char* value = std::getenv(variable); value && *value) return std::string(value);
  return readTypedLine(prompt, hidden);
}

// One conversation with the server, its requests sharing a cookie. Destroying it does not sign
// out: the caller has to send that request itself.
class Session {
 public:
  explicit Session(const Server& server) : server_(server), client_(server.origin) {
    client_.set_connection_timeout(kConnectSeconds, 0);
    client_.set_tcp_nodelay(true);
    client_.set_read_timeout(kAnswerSeconds, 0);
    client_.set_write_timeout(kConnectSeconds, 0);
  }

  // The answer's JSON, or nothing after printing what went wrong.
  std::optional<json> request(const std::string& method, const std::string& path, const json* body) {
    // The server takes a changing request only from its own Origin. No browser fills that header
    // in here, so it is set by hand, with Host naming the same host and port.
    httplib::Headers headers = {{"Host", server_.authority}, {"Origin", server_.origin}};
    if (!cookie_.empty()) headers.emplace("Cookie", cookie_);
    // Anything but GET is posted, and a null body goes out as "{}", so that a request without
    // data, such as the sign-out, is still application/json.
    httplib::Result result = method == "GET" ? client_.Get(path, headers)
                                             : client_.Post(path, headers, body ? body->dump() : "{}",
                                                            "application/json");
    // False only when no HTTP answer came at all; an error status passes on to the checks below.
    if (!result) {
      printProgramError(server_.origin + ": нет связи с сервером (" + httplib::to_string(result.error()) + ")");
      return std::nullopt;
    }
    std::string setCookie = result->get_header_value("Set-Cookie");
    // Only the name and value go back to the server: "tivelka_pupil=abc; HttpOnly" is kept as
    // "tivelka_pupil=abc". An answer that sets no cookie leaves the earlier one in place.
    if (!setCookie.empty()) cookie_ = setCookie.substr(0, setCookie.find(';'));
    // With false as the last argument a malformed body gives a discarded value instead of an
    // exception. Non-objects are refused too, because value() throws on them.
    json answer = json::parse(result->body, nullptr, false);
    if (answer.is_discarded() || !answer.is_object()) {
      printProgramError(server_.origin + ": это не сервер класса (ответ " + std::to_string(result->status) + ")");
      return std::nullopt;
    }
    if (result->status != 200) {
      printProgramError("сервер: " + answer.value("error", std::string("ответ ") + std::to_string(result->status)));
      return std::nullopt;
    }
    return answer;
  }

 private:
  Server server_;
  httplib::Client client_;
  std::string cookie_;
};

// Compares as text, in the server's order, and the first match wins: "12" finds the task with id
// 12 or one titled "12", while "012" does not find id 12.
std::optional<json> chosenTask(const json& tasks, const std::string& wanted) {
  for (const json& task : tasks)
    if (std::to_string(task.value("id", int64_t{0})) == wanted || task.value("title", std::string()) == wanted)
      return task;
  std::string open;
  for (const json& task : tasks)
    open += (open.empty() ? "" : ", ") + std::to_string(task.value("id", int64_t{0})) + " \"" +
            task.value("title", std::string()) + "\"";
  printProgramError("задания " + wanted + " среди открытых нет" + (open.empty() ? std::string(" (открытых нет)") : ": открыты " + open));
  return std::nullopt;
}

// Absent fields take the defaults given here, so a shorter answer still prints. The result is the
// exit status.
int printHandIn(const json& task, const json& handIn) {
  BufferedOutput out(stdout);
  out.line(escapedText("Задание: " + task.value("title", std::string())));
  std::string total = "Сдано: " + std::to_string(handIn.value("points", 0)) + " из " +
                      std::to_string(handIn.value("total", 0)) + " баллов";
  std::string mark = handIn.value("mark", std::string());
  out.line(escapedText(total + (mark.empty() ? "" : ", оценка " + mark)));
  std::string unusable = handIn.value("unusable", std::string());
  if (!unusable.empty()) out.line(escapedText("Не проверена: " + unusable));
  for (const json& sample : handIn.value("samples", json::array())) {
    bool passed = sample.value("passed", false);
    out.line(escapedText("Пример \"" + sample.value("name", std::string()) + "\": " +
                         (passed ? "зачтено" : "не зачтено: " + sample.value("reason", std::string()))));
  }
  // Hidden cases are shown as counts only, and not at all when the task has none.
  const json hidden = handIn.value("hiddenCases", json::object());
  if (hidden.value("total", 0) > 0)
    out.line("Скрытые случаи: зачтено " + std::to_string(hidden.value("passed", 0)) + " из " +
             std::to_string(hidden.value("total", 0)));
  finishOutput(out);
  // The status follows `allPassed`, not the points; without that field it is kSubmitNotAllPassed.
  return handIn.value("allPassed", false) ? kSubmitAllPassed : kSubmitNotAllPassed;
}

}  // namespace

int submitHandIn(const std::string& url, const std::string& task, const std::string& file) {
  std::optional<Server> server = serverOf(url);
  if (!server) {
    printProgramError(url + ": нужен адрес вида http://СЕРВЕР:ПОРТ (tivelka class --help)");
    return kSubmitFailed;
  }
  // Read before the codes are asked for, so an unusable file costs neither typing nor a sign-in.
  std::optional<json> program = programBody(file);
  if (!program) return kSubmitFailed;
  std::optional<std::string> classCode = code("TIVELKA_CLASS_CODE", "Код класса: ", false);
  std::optional<std::string> personalCode =
      classCode ? code("TIVELKA_PERSONAL_CODE", "Личный код: ", true) : std::nullopt;
  // Covers both codes: without a class code the personal one is never asked for and stays empty.
  if (!personalCode) {
    printProgramError("коды не введены");
    return kSubmitFailed;
  }
  Session session(*server);
  json signIn = {{"classCode", *classCode}, {"personalCode", *personalCode}};
  if (!session.request("POST", "/api/class/sign-in", &signIn)) return kSubmitFailed;
  // Stays a failure until a hand-in has been printed. From here on nothing returns early, so that
  // the sign-out below is reached.
  int status = kSubmitFailed;
  std::optional<json> tasks = session.request("GET", "/api/class/tasks", nullptr);
  std::optional<json> chosen = tasks ? chosenTask(tasks->value("tasks", json::array()), task) : std::nullopt;
  if (chosen) {
    std::string path = "/api/class/tasks/" + std::to_string(chosen->value("id", int64_t{0})) + "/hand-in";
    if (std::optional<json> answer = session.request("POST", path, &*program))
      status = printHandIn(*chosen, answer->value("handIn", json::object()));
  }
  // A failed sign-out prints its message but leaves the status as it is, since the hand-in is
  // already decided.
  session.request("POST", "/api/class/sign-out", nullptr);
  return status;
}

}  // namespace tivelka

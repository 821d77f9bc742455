/*
 * Stands between the HTTP server and the class pages: it bounds requests, finds who sent them,
 * guards forms and shapes answers and errors. Signing in makes a random token that the cookie
 * carries, while the store gets only its hash; later requests hash the cookie's value again to
 * find the session and then its teacher or pupil. The checks build on one another, from
 * teacherVisit to ownClass to ownClassForm, and the last two write the refusal themselves when
 * they return nothing. install() sets the handlers shared by all routes before it adds the teacher
 * pages and the pupil API, and a StoreError thrown on the way becomes an answer there.
 */
#include "class/class_site.h"

#include <charconv>
#include <cstdio>
#include <utility>

#include "base/escaped_text.h"
#include "class/class_limits.h"
#include "class/class_secrets.h"
#include "class/html_page.h"
#include "class/http_transport.h"
#include "platform/wall_clock.h"

namespace tivelka {
namespace {

// The pages load nothing from elsewhere and run no script; forms go only here.
constexpr const char* kPagePolicy =
    "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; "
    "frame-ancestors 'none'; base-uri 'none'";

bool startsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool isApi(const httplib::Request& request) { return startsWith(request.path, "/api/"); }

// The largest body a route takes.
std::size_t bodyLimit(const httplib::Request& request) {
  if (isApi(request)) return kJsonRequestBytes;
  const std::string& path = request.path;
  auto endsWith = [&](std::string_view tail) {
    return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
  };
  // These tails have to match the teacher routes that take large bodies. A new route of that sort
  // needs a case here, or it falls through to kSmallRequestBytes and a body over 16384 bytes is
  // answered with 413.
  if (startsWith(path, "/teacher/classes/") && (endsWith("/tasks") || endsWith("/version")))
    return kUploadRequestBytes;
  // The list itself may take 1000 * (80 * 4 + 2) = 322000 bytes; the 16384 added leave room for
  // the rest of the form, 338384 in all.
  if (startsWith(path, "/teacher/classes/") && endsWith("/pupils")) return kRosterBytes + kSmallRequestBytes;
  return kSmallRequestBytes;
}

// What a status says when the answer has no words of its own.
std::string statusMessage(int status) {
  switch (status) {
    case 400: return "Запрос не понят.";
    case 401: return "Нужно войти.";
    case 403: return "Это действие запрещено.";
    case 404: return "Такой страницы нет.";
    case 405: return "Такой запрос здесь не принимается.";
    case 408: return "Запрос шёл слишком долго.";
    case 413: return "Запрос слишком большой.";
    case 414: return "Адрес слишком длинный.";
    case 415: return "Запрос не в том виде.";
    case 429: return "Слишком много попыток. Подождите и попробуйте снова.";
    case 503: return "Сервер занят. Повторите через несколько секунд.";
    default: break;
  }
  // Statuses not listed above still get words: 502 reads as an internal error, 409 as a request
  // not carried out.
  return status >= 500 ? "Внутренняя ошибка сервера." : "Запрос не выполнен.";
}

// The status and the words of an answer whose request the database failed. The
// request's writes were rolled back whole, except where a broken connection cut the
// commit itself, when they may have been kept; either way the request is safe to
// send again. A pupil (the JSON requests) is sent to the teacher about a full disk,
// the teacher to whoever keeps the server.
std::pair<int, std::string> storeFaultAnswer(StoreFault fault, bool pupil) {
  switch (fault) {
    case StoreFault::unreachable:
      return {503, "Нет связи с базой данных сервера. Запрос не выполнен; повторите через несколько секунд."};
    case StoreFault::unwritable:
      return {507, std::string("Сервер не может записать данные: на его диске нет места. Ничего не сохранено; ") +
                       (pupil ? "скажите учителю и повторите позже."
                              : "освободите место на диске сервера (или скажите тому, кто его ведёт) и повторите.")};
    case StoreFault::other:
      break;
  }
  return {500, statusMessage(500)};
}

// Escapes only the quote and the backslash, so a message must hold no control characters, which
// JSON does not allow bare in a string. The message a"b gives {"error":"a\"b"}.
std::string jsonError(const std::string& message) {
  std::string json = "{\"error\":\"";
  for (char c : message) {
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  return json + "\"}";
}

// The value of a cookie of the request, or empty.
std::string cookieValue(const httplib::Request& request, std::string_view name) {
  // Goes through each Cookie header piece by piece between semicolons, and the first match wins.
  // For "a=1; b=2" and the name b, the second piece " b=2" loses its blank and yields "2". A
  // cookie with an empty value looks the same as none.
  for (std::size_t i = 0; i < request.get_header_value_count("Cookie"); ++i) {
    std::string header = request.get_header_value("Cookie", i);
    std::size_t at = 0;
    while (at < header.size()) {
      std::size_t end = header.find(';', at);
      if (end == std::string::npos) end = header.size();
      std::string_view pair(header.data() + at, end - at);
      while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
      // The '=' right after the name keeps "ab" from matching "abc=1"; the size test comes first
      // so that this index lies inside the piece.
      if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
        return std::string(pair.substr(name.size() + 1));
      at = end + 1;
    }
  }
  return {};
}

// A token as the cookie carries it: 64 hexadecimal digits.
bool looksLikeToken(const std::string& token) {
  // Lower case only, as newSessionToken() writes it. Anything else is turned away before it costs
  // a hash and a query to the store.
  return token.size() == 2 * kTokenBytes &&
         token.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void logRequest(const httplib::Request& request, const httplib::Response& response) {
  std::string line = localTimeText(utcSecondsNow()) + " " + request.remote_addr + " " +
                     request.method + " " + request.path + " " + std::to_string(response.status);
  // The whole line is escaped, so a control character decoded from the path cannot start a line of
  // its own in the log.
  std::fprintf(stderr, "%s\n", escapedText(line).c_str());
}

}  // namespace

// Reads a group of the route's pattern as a row id; group 0 is the whole match, so ids start at 1.
// The number must fill the group and be positive: "12a", "0", "-3", an empty group and a number
// too big for RowId all give nothing.
std::optional<RowId> pathNumber(const httplib::Request& request, std::size_t index) {
  if (index >= request.matches.size()) return std::nullopt;
  std::string text = request.matches[index].str();
  RowId number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number <= 0) return std::nullopt;
  return number;
}

// Looks among the URL-encoded fields and the query first, then among the parts of a multipart
// form, so handlers need not know how the form was sent. A missing field reads as an empty one.
std::string formField(const httplib::Request& request, const std::string& name) {
  if (request.has_param(name)) return request.get_param_value(name);
  if (request.has_file(name)) return request.get_file_value(name).content;
  return {};
}

void answerHtml(httplib::Response& response, int status, const std::string& page) {
  response.status = status;
  response.set_header("Content-Security-Policy", kPagePolicy);
  response.set_content(page, "text/html; charset=utf-8");
}

void answerJson(httplib::Response& response, int status, const std::string& json) {
  response.status = status;
  response.set_content(json, "application/json; charset=utf-8");
}

void answerDownload(httplib::Response& response, const std::string& bytes,
                    const std::string& contentType, const std::string& asciiName,
                    const std::string& shownName) {
  // The plain name for any browser, the shown one percent-encoded (RFC 6266, 8187).
  std::string encoded;
  // Unsigned, so that a byte above 127 prints as two digits: the Cyrillic "а", bytes D0 B0,
  // becomes "%D0%B0". A signed char would be widened with its sign, and the escape would be cut to
  // fit the buffer.
  for (unsigned char c : shownName) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '.' || c == '-' || c == '_';
    char escape[4];
    std::snprintf(escape, sizeof escape, "%%%02X", c);
    encoded += plain ? std::string(1, static_cast<char>(c)) : std::string(escape);
  }
  response.status = 200;
  // asciiName goes between the quotes as it is, so callers must pass one without quotes,
  // backslashes or line breaks.
  response.set_header("Content-Disposition",
                      "attachment; filename=\"" + asciiName + "\"; filename*=UTF-8''" + encoded);
  response.set_content(bytes, contentType);
}

void answerError(httplib::Response& response, int status, const std::string& message) {
  answerHtml(response, status, errorPage(status, message));
}

bool SignInTurns::run(const std::function<void()>& job) {
  // fetch_add returns the count before this caller. With a bound of 2 and both places taken, the
  // third sees 2, takes its own addition back and gets false without the job being run; it does
  // not wait.
  if (taken_.fetch_add(1) >= bound_) {
    --taken_;
    return false;
  }
  // Gives the place back when the job throws as well. A plain decrement after job() would be
  // skipped then, and the place would be lost for good.
  struct Given {
    std::atomic<std::size_t>& taken;
    ~Given() { --taken; }
  } given{taken_};
  job();
  return true;
}

ClassSite::ClassSite(ClassStore& store, SiteSettings settings)
    : store_(store),
      settings_(settings),
      grading_(settings.gradingThreads, settings.gradingQueue),
      signInTurns_(settings.signInsAtOnce) {}

bool ClassSite::sameOrigin(const httplib::Request& request) const {
  if (!request.has_header("Origin")) return true;
  std::string origin = request.get_header_value("Origin");
  std::size_t scheme = origin.find("://");
  if (scheme == std::string::npos) return false;
  return origin.substr(scheme + 3) == request.get_header_value("Host");
}

bool ClassSite::secureCookies(const httplib::Request& request) const {
  if (settings_.tls) return true;
  // A proxy on this machine (nginx in front) that took the request over HTTPS.
  bool local = request.remote_addr == "127.0.0.1" || request.remote_addr == "::1";
  // The header counts only from a loopback address, since a client elsewhere could write it
  // itself.
  return local && request.get_header_value("X-Forwarded-Proto") == "https";
}

std::string ClassSite::siteAddress(const httplib::Request& request) const {
  return (secureCookies(request) ? "https://" : "http://") + request.get_header_value("Host") + "/";
}

// The value is written as it is, so it must hold no semicolon; session tokens are hexadecimal and
// fit. A maxAge of 0 makes the browser drop the cookie. SameSite=Lax keeps it from going along
// with POST requests from other sites, and HttpOnly hides it from scripts.
void ClassSite::setCookie(httplib::Response& response, const httplib::Request& request,
                          const char* name, const std::string& value, const char* path,
                          int64_t maxAge) const {
  std::string cookie = std::string(name) + "=" + value + "; Path=" + path +
                       "; Max-Age=" + std::to_string(maxAge) + "; HttpOnly; SameSite=Lax";
  if (secureCookies(request)) cookie += "; Secure";
  response.set_header("Set-Cookie", cookie);
}

// Each new session first clears the expired ones from the store. The token returned here is the
// only copy that can go into the cookie, as the store is given just its hash.
std::string ClassSite::startSession(SessionKind kind, RowId subject, int64_t lifetime) {
  std::string token = newSessionToken();
  int64_t now = utcSecondsNow();
  store_.removeExpiredSessions(now);
  store_.addSession(tokenHash(token), {kind, subject, now + lifetime});
  return token;
}

std::optional<ClassSite::TeacherVisit> ClassSite::teacherVisit(const httplib::Request& request) {
  std::string token = cookieValue(request, kTeacherCookie);
  if (!looksLikeToken(token)) return std::nullopt;
  std::optional<SessionRecord> session = store_.session(tokenHash(token), utcSecondsNow());
  // The kind has to be checked because subjectId is a teacher's or a pupil's row id. Without it,
  // the session of pupil 7 sent in the teacher's cookie would open as teacher 7.
  if (!session || session->kind != SessionKind::teacher) return std::nullopt;
  std::optional<TeacherRecord> teacher = store_.teacher(session->subjectId);
  if (!teacher) return std::nullopt;
  // Carries the token itself, not its hash, since formAllowed() derives the expected form token
  // from it.
  return TeacherVisit{std::move(*teacher), token};
}

// Follows the same path as teacherVisit() and then loads the pupil's class too. When the pupil or
// the class is no longer found, there is no visit, even if the session has not expired.
std::optional<ClassSite::PupilVisit> ClassSite::pupilVisit(const httplib::Request& request) {
  std::string token = cookieValue(request, kPupilCookie);
  if (!looksLikeToken(token)) return std::nullopt;
  std::optional<SessionRecord> session = store_.session(tokenHash(token), utcSecondsNow());
  if (!session || session->kind != SessionKind::pupil) return std::nullopt;
  std::optional<PupilRecord> pupil = store_.pupil(session->subjectId);
  if (!pupil) return std::nullopt;
  std::optional<ClassRecord> schoolClass = store_.classById(pupil->classId);
  if (!schoolClass) return std::nullopt;
  return PupilVisit{std::move(*pupil), std::move(*schoolClass), token};
}

// When this returns nothing the response is already filled in, so the caller just returns. Without
// a session a GET is redirected to /teacher/, with 303, while other methods get a 403, as a
// redirect would silently drop what was sent.
std::optional<ClassSite::OwnClass> ClassSite::ownClass(const httplib::Request& request,
                                                       httplib::Response& response) {
  std::optional<TeacherVisit> visit = teacherVisit(request);
  if (!visit) {
    if (request.method == "GET") {
      response.set_redirect("/teacher/", 303);
    } else {
      answerError(response, 403, "Нужно войти заново: сеанс окончен.");
    }
    return std::nullopt;
  }
  std::optional<RowId> classId = pathNumber(request, 1);
  std::optional<ClassRecord> schoolClass = classId ? store_.classById(*classId) : std::nullopt;
  // Another teacher's class gets the same 404 as a missing one or a bad number, so the answer does
  // not tell which ids exist.
  if (!schoolClass || schoolClass->teacherId != visit->teacher.id) {
    answerError(response, 404, "Такого класса у вас нет.");
    return std::nullopt;
  }
  return OwnClass{std::move(*visit), std::move(*schoolClass)};
}

bool ClassSite::formAllowed(const httplib::Request& request, httplib::Response& response,
                            const std::string& token) {
  // Both tests must pass. The expected token is computed anew from the session's, so nothing is
  // stored per form, and a page opened in an earlier session fails after a new sign-in. A form
  // without the field gives an empty text, which sameSecret() refuses by its length.
  if (sameOrigin(request) && sameSecret(formField(request, "form-token"), formToken(token)))
    return true;
  answerError(response, 403,
              "Форма устарела или пришла с другого сайта. Откройте страницу заново и повторите.");
  return false;
}

std::optional<ClassSite::OwnClass> ClassSite::ownClassForm(const httplib::Request& request,
                                                           httplib::Response& response) {
  // The class comes first because the form token can only be checked against the token of the
  // visit it finds. Whichever step fails has already written its answer.
  std::optional<OwnClass> own = ownClass(request, response);
  if (!own || !formAllowed(request, response, own->visit.token)) return std::nullopt;
  return own;
}

void ClassSite::install(httplib::Server& server) {
  server.set_payload_max_length(kUploadRequestBytes);
  // Runs before a route is chosen and before the body is read, so these headers reach the mounted
  // files too and an oversized request can be refused early.
  server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Referrer-Policy", "same-origin");
    response.set_header("X-Frame-Options", "DENY");
    // Tells the browser version, which asks its own address, that a class server
    // served it (a static host that happens to send the other headers does not).
    response.set_header("Tivelka-Class-Server", "1");
    // Keeps pupils' and teachers' data out of browser and proxy caches.
    if (isApi(request) || startsWith(request.path, "/teacher/"))
      response.set_header("Cache-Control", "no-store");
    // The refused body stays unread, so the connection has to close: on one kept open, its bytes
    // would be taken for the next request. The 413 is left without a body here, and the error
    // handler below adds the words.
    if (request.has_header("Content-Length") &&
        request.get_header_value<uint64_t>("Content-Length") > bodyLimit(request)) {
      response.status = 413;
      response.set_header("Connection", "close");
      closeAfterAnswer();
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
    // The library calls this for statuses of 400 and above, including those a handler answered
    // itself; a body already there must not be replaced.
    if (!response.body.empty()) return;
    if (isApi(request)) {
      answerJson(response, response.status, jsonError(statusMessage(response.status)));
    } else {
      int status = response.status;
      answerError(response, status, statusMessage(status));
    }
  });
  server.set_exception_handler(
      [](const httplib::Request& request, httplib::Response& response, std::exception_ptr failure) {
        std::string what = "?";
        StoreFault fault = StoreFault::other;
        try {
          // Thrown again only to sort it by type. StoreError comes before the general case so that
          // its fault picks the answer; anything else stays StoreFault::other and ends as a 500.
          // The details go to stderr, and the client gets only the general words.
          if (failure) std::rethrow_exception(failure);
        } catch (const StoreError& error) {
          what = error.what();
          fault = error.fault();
        } catch (const std::exception& error) {
          what = error.what();
        } catch (...) {
        }
        std::fprintf(stderr, "%s\n", escapedText("ошибка в " + request.path + ": " + what).c_str());
        auto [status, message] = storeFaultAnswer(fault, isApi(request));
        // Only a lost connection is likely to pass in seconds; a full disk waits for someone to
        // free it.
        if (fault == StoreFault::unreachable) response.set_header("Retry-After", "5");
        if (isApi(request)) {
          answerJson(response, status, jsonError(message));
        } else {
          answerError(response, status, message);
        }
      });
  server.set_logger(logRequest);
  // With a folder mounted, / belongs to its files, so this notice is added only without one.
  if (!settings_.siteServed) {
    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
      answerHtml(response, 200,
                 htmlPage("Сервер класса",
                          "<p>Браузерная версия Тивельки на этом сервере не установлена "
                          "(tivelka class serve --site ПАПКА).</p>\n"
                          "<p><a href=\"/teacher/\">Страницы учителя</a></p>\n",
                          {}));
    });
  }
  installTeacherPages(server);
  installPupilApi(server);
}

}  // namespace tivelka

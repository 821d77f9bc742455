#pragma once
// The class server's routes, fixed and all here: the browser version of the system
// (the site given with --site) at /, the pupils' JSON requests under /api/class/,
// the teachers' pages under /teacher/. Every request is checked for who sends it:
// a pupil sees only the open tasks of their own class and their own hand-ins, a
// teacher only their own classes, a visitor without a session only the sign-in
// pages and the browser version. docs/developing.md lists the routes and the JSON
// requests exactly.
//
// Sessions are random 256-bit tokens in HttpOnly, SameSite=Lax cookies (Secure under
// TLS, or behind a proxy on this machine that says it took HTTPS), kept hashed, one
// cookie for teachers (path /teacher/) and one for pupils (path /api/class/). Every
// form that changes something carries a token derived from the session's, and its
// Origin, when sent, must be this server's; every JSON request that changes
// something must come as application/json from this server's Origin.

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "class/class_grading.h"
#include "class/class_store.h"
#include "class/http_transport.h"
#include "class/sign_in_throttle.h"

namespace tivelka {

inline constexpr int64_t kTeacherSessionSeconds = 12 * 3600;  // a school day
inline constexpr int64_t kPupilSessionSeconds = 180 * 24 * 3600;  // a half year

inline constexpr const char* kTeacherCookie = "tivelka_teacher";
inline constexpr const char* kPupilCookie = "tivelka_pupil";

struct SiteSettings {
  bool tls = false;
  unsigned gradingThreads = defaultGradingThreads();
  std::size_t gradingQueue = 600;
  // Pupils' sign-ins checking a code at once (its throttle's count and its hashing,
  // or waiting for memory to hash); those beyond are turned away with 503. 0: half the server's connection threads, so that the other
  // half always stays free for hand-ins and pages.
  std::size_t signInsAtOnce = 0;
  bool siteServed = false;  // the browser version is mounted at /
};

// At most `bound` jobs at once; one beyond is refused rather than waits.
class SignInTurns {
 public:
  explicit SignInTurns(std::size_t bound) : bound_(bound) {}
  // Runs the job in this thread; false, without running it, when `bound` already run.
  bool run(const std::function<void()>& job);

 private:
  std::size_t bound_;
  std::atomic<std::size_t> taken_{0};
};

class ClassSite {
 public:
  ClassSite(ClassStore& store, SiteSettings settings);

  // Puts the routes, the limits on request sizes, the security headers and the error
  // pages on the server.
  void install(httplib::Server& server);

 private:
  struct TeacherVisit {
    TeacherRecord teacher;
    std::string token;
  };
  struct PupilVisit {
    PupilRecord pupil;
    ClassRecord schoolClass;
    std::string token;
  };
  struct OwnClass {
    TeacherVisit visit;
    ClassRecord schoolClass;
  };

  // Who sends the request.
  std::optional<TeacherVisit> teacherVisit(const httplib::Request& request);
  std::optional<PupilVisit> pupilVisit(const httplib::Request& request);
  // The pupil of a JSON request from this server's origin, or nothing after answering
  // 403 (another origin) or 401 (no session).
  std::optional<PupilVisit> signedInPupil(const httplib::Request& request, httplib::Response& response);
  // The teacher and their class named by the path's first number, or nothing after
  // answering: a redirect to sign in, or 404 for a class of another teacher.
  std::optional<OwnClass> ownClass(const httplib::Request& request, httplib::Response& response);
  // The same for a form that changes something: the form token and the Origin too.
  std::optional<OwnClass> ownClassForm(const httplib::Request& request,
                                       httplib::Response& response);
  bool formAllowed(const httplib::Request& request, httplib::Response& response,
                   const std::string& token);
  bool sameOrigin(const httplib::Request& request) const;
  bool secureCookies(const httplib::Request& request) const;
  // The address pupils open, as this request reached the server ("https://HOST/").
  std::string siteAddress(const httplib::Request& request) const;
  void setCookie(httplib::Response& response, const httplib::Request& request, const char* name,
                 const std::string& value, const char* path, int64_t maxAge) const;
  std::string startSession(SessionKind kind, RowId subject, int64_t lifetime);

  // The teachers' pages (class/teacher_pages.cpp).
  void installTeacherPages(httplib::Server& server);
  void showHome(const httplib::Request& request, httplib::Response& response);
  void teacherSignIn(const httplib::Request& request, httplib::Response& response);
  void teacherSignOut(const httplib::Request& request, httplib::Response& response);
  void createClass(const httplib::Request& request, httplib::Response& response);
  void showClass(const httplib::Request& request, httplib::Response& response);
  void showPupils(const httplib::Request& request, httplib::Response& response);
  void addPupils(const httplib::Request& request, httplib::Response& response);
  void newPupilCode(const httplib::Request& request, httplib::Response& response);
  void showPupil(const httplib::Request& request, httplib::Response& response);
  void uploadTask(const httplib::Request& request, httplib::Response& response);
  void showTask(const httplib::Request& request, httplib::Response& response);
  void uploadTaskVersion(const httplib::Request& request, httplib::Response& response);
  void setTaskTimes(const httplib::Request& request, httplib::Response& response);
  void setTaskScoring(const httplib::Request& request, httplib::Response& response);
  void regradeTask(const httplib::Request& request, httplib::Response& response);
  void downloadTaskFile(const httplib::Request& request, httplib::Response& response);
  void exportCsv(const httplib::Request& request, httplib::Response& response);
  void exportXlsx(const httplib::Request& request, httplib::Response& response);
  void exportZip(const httplib::Request& request, httplib::Response& response);

  // The pupils' JSON requests (class/pupil_api.cpp).
  void installPupilApi(httplib::Server& server);
  void pupilHello(const httplib::Request& request, httplib::Response& response);
  void pupilSignIn(const httplib::Request& request, httplib::Response& response);
  void pupilSignOut(const httplib::Request& request, httplib::Response& response);
  void pupilTasks(const httplib::Request& request, httplib::Response& response);
  void pupilCheck(const httplib::Request& request, httplib::Response& response);
  void pupilHandIn(const httplib::Request& request, httplib::Response& response);
  void pupilHandIns(const httplib::Request& request, httplib::Response& response);
  void pupilHandInOne(const httplib::Request& request, httplib::Response& response);

  // The open task of the pupil's class that the path names, with its latest version
  // read, or nothing after answering.
  struct OpenTask {
    TaskRecord task;
    TaskVersionRecord version;
    std::shared_ptr<const GradeTask> graded;
  };
  std::optional<OpenTask> pupilTask(const PupilVisit& visit, const httplib::Request& request,
                                    httplib::Response& response);
  std::optional<OpenTask> readTask(const TaskRecord& task);

  ClassStore& store_;
  SiteSettings settings_;
  SignInThrottle teacherThrottle_{store_, SignInScope::teacher, kTeacherSignInRule};
  SignInThrottle classThrottle_{store_, SignInScope::schoolClass, kClassSignInRule};
  TaskFiles taskFiles_;
  GradingPool grading_;
  SignInTurns signInTurns_;
};

// A route's handler: the request's deadline ends when the method starts (its work,
// grading among it, takes its own bounds) and the answer's starts when it returns.
template <class Method>
httplib::Server::Handler routeTo(ClassSite* site, Method method) {
  return [site, method](const httplib::Request& request, httplib::Response& response) {
    requestRead();
    (site->*method)(request, response);
    answerStarts();
  };
}

// A number of the path's pattern, or nothing for one out of range.
std::optional<RowId> pathNumber(const httplib::Request& request, std::size_t index);

// A field of a form, sent URL-encoded or as multipart/form-data.
std::string formField(const httplib::Request& request, const std::string& name);

// Sets an answer's body: an HTML page (with the pages' Content-Security-Policy), a
// JSON text, or a download under a safe file name.
void answerHtml(httplib::Response& response, int status, const std::string& page);
void answerJson(httplib::Response& response, int status, const std::string& json);
void answerDownload(httplib::Response& response, const std::string& bytes,
                    const std::string& contentType, const std::string& asciiName,
                    const std::string& shownName);
// The Russian page of an error.
void answerError(httplib::Response& response, int status, const std::string& message);

}  // namespace tivelka

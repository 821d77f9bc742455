#pragma once
// The class server as one object: the HTTP server (plain, or TLS with a certificate
// and a key), its limits, the browser version's files mounted at / and the routes
// of class/class_site.h, over a store.

#include <memory>
#include <optional>
#include <string>

#include "class/class_site.h"
#include "class/class_store.h"
#include "class/http_transport.h"

namespace tivelka {

// The port the server listens on unless told otherwise (lab-setup.md names it).
inline constexpr int kDefaultClassPort = 8028;

struct ServerSettings {
  std::string host = "0.0.0.0";
  int port = kDefaultClassPort;  // 0: any free one
  std::string site;  // the browser version's folder; empty for none
  bool siteOptional = false;  // a missing folder means serving without it
  std::string tlsCertificate;  // both or neither
  std::string tlsKey;
  ConnectionLimits limits;
  SiteSettings siteSettings;
};

class ClassServer {
 public:
  ClassServer(ClassStore& store, ServerSettings settings);
  ~ClassServer();
  ClassServer(const ClassServer&) = delete;
  ClassServer& operator=(const ClassServer&) = delete;

  // Mounts the site and binds; the message of what failed (in Russian), or empty.
  std::string start();
  int port() const { return port_; }
  bool siteServed() const { return settings_.siteSettings.siteServed; }
  // Serves until stop() is called (from another thread).
  void serve();
  void stop();

 private:
  ServerSettings settings_;
  std::unique_ptr<httplib::Server> http_;
  DeadlineServer* plain_ = nullptr;
  std::atomic<std::size_t> tlsConnections_{0};
  ClassStore& store_;
  std::unique_ptr<ClassSite> site_;
  int port_ = 0;
};

}  // namespace tivelka

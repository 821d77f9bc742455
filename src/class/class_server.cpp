/*
 * Picks a plain or a TLS server from the settings, mounts the browser version, installs the site's
 * routes and binds the port. start() must succeed before serve(), which listens on the port
 * already bound. stop() ends serving, and the destructor calls it too.
 */
#include "class/class_server.h"

#include <algorithm>

namespace tivelka {

ClassServer::ClassServer(ClassStore& store, ServerSettings settings)
    : settings_(std::move(settings)), store_(store) {
  settings_.siteSettings.tls = !settings_.tlsCertificate.empty();
  // 0 means half the worker threads, but at least one: 8 threads give 4, 1 gives 1.
  if (settings_.siteSettings.signInsAtOnce == 0)
    settings_.siteSettings.signInsAtOnce = std::max(1u, settings_.limits.threads / 2);
  if (settings_.siteSettings.tls) {
    http_ = std::make_unique<httplib::SSLServer>(settings_.tlsCertificate.c_str(), settings_.tlsKey.c_str());
    applyConnectionLimits(*http_, settings_.limits, tlsConnections_);
  } else {
    auto plain = std::make_unique<DeadlineServer>(settings_.limits);
    // Only points at the server that http_ owns; stays null with TLS.
    plain_ = plain.get();
    http_ = std::move(plain);
  }
}

ClassServer::~ClassServer() { stop(); }

std::string ClassServer::start() {
  if (!http_->is_valid())
    return "сертификат или ключ TLS не читается: " + settings_.tlsCertificate + ", " + settings_.tlsKey;
  if (!settings_.site.empty()) {
    httplib::Headers headers = {{"Cache-Control", "no-cache"}};
    // Must be settled before ClassSite is built, which takes the settings by value: install() adds
    // its own page at / only when no folder is mounted.
    settings_.siteSettings.siteServed = http_->set_mount_point("/", settings_.site, headers);
    if (!settings_.siteSettings.siteServed && !settings_.siteOptional)
      return "нет папки браузерной версии " + settings_.site;
  }
  site_ = std::make_unique<ClassSite>(store_, settings_.siteSettings);
  site_->install(*http_);
  if (settings_.port == 0) {
    port_ = http_->bind_to_any_port(settings_.host);
    if (port_ <= 0) return "адрес " + settings_.host + " не занять";
  } else if (http_->bind_to_port(settings_.host, settings_.port)) {
    port_ = settings_.port;
  } else {
    return "адрес " + settings_.host + ":" + std::to_string(settings_.port) +
           " не занять (порт занят или нужен другой адрес)";
  }
  if (plain_) plain_->widenBacklog();
  return {};
}

void ClassServer::serve() { http_->listen_after_bind(); }

void ClassServer::stop() {
  if (http_) http_->stop();
}

}  // namespace tivelka

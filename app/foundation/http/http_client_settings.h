#pragma once

#include <chrono>
#include <optional>

#include <QSslConfiguration>

namespace vesk::foundation {

using namespace std::chrono_literals;

// How long each phase of a request may take: setting up the connection (name lookup, TCP, a
// proxy tunnel, TLS), writing the request, and waiting for the answer and for each part of its
// body.
struct HttpTimeouts {
  std::chrono::milliseconds connect = 15s;
  std::chrono::milliseconds send = 15s;
  std::chrono::milliseconds receive = 15s;
};

struct HttpClientSettings {
  HttpTimeouts timeouts;
  // How many times a failed request is sent again (the account service's client sends none).
  int retries = 1;
  // The wait before a retry of a failed request.
  std::chrono::milliseconds retryDelay = 1s;
  // The TLS set-up of every connection; the system's when none (tests trust their own CA).
  std::optional<QSslConfiguration> tls;
};

}  // namespace vesk::foundation

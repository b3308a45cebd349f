#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include <QSslConfiguration>

namespace vesk::foundation {

using namespace std::chrono_literals;

// How long each phase of a request may take: setting up the connection (name lookup, TCP, a
// proxy tunnel, TLS), writing the request, and waiting for the answer and for each part of its
// body. `total` bounds one attempt from its first connection to the answer's last byte, redirects
// included, so an answer that keeps trickling in cannot hold a request for ever.
struct HttpTimeouts {
  std::chrono::milliseconds connect = 15s;
  std::chrono::milliseconds send = 15s;
  std::chrono::milliseconds receive = 15s;
  std::chrono::milliseconds total = 60s;
};

// The body of an answer a request takes unless it asks for another cap.
inline constexpr std::int64_t kDefaultMaxBodyBytes = 8 * 1024 * 1024;

struct HttpClientSettings {
  HttpTimeouts timeouts;
  // How many times a failed request is sent again (the account service's client sends none).
  int retries = 1;
  // The wait before a retry of a failed request.
  std::chrono::milliseconds retryDelay = 1s;
  // The most body bytes of a successful answer, read whole or streamed; more fails the request.
  std::int64_t maxBodyBytes = kDefaultMaxBodyBytes;
  // The TLS set-up of every connection; the system's when none (tests trust their own CA).
  std::optional<QSslConfiguration> tls;
};

}  // namespace vesk::foundation

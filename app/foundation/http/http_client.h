#pragma once

#include <functional>
#include <memory>
#include <string>

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QUrl>

#include "http/body_stream.h"
#include "http/cancel_token.h"
#include "http/http_client_settings.h"
#include "http/http_failure.h"
#include "http/http_response.h"
#include "http/request_options.h"

namespace vesk::foundation {

// A configured HTTP/1.1 client: its default User-Agent header, its time-outs, its proxy rule
// (asked again for every connection) and one retry after a transient failure. Answers are decoded
// as JSON unless the request asks for another response type. Only 2xx answers succeed; redirects
// of GET and HEAD are followed. Copies share one configuration.
class HttpClient {
 public:
  // Gives the proxy rule for the next connection, e.g. "PROXY localhost:12334; DIRECT".
  using ProxyRuleSource = std::function<std::string()>;

  HttpClient(std::string userAgent, ProxyRuleSource proxyRule, HttpClientSettings settings = {});

  QCoro::Task<HttpResult> get(QUrl url, RequestOptions options = {},
                              CancelToken cancel = CancelToken()) const;
  QCoro::Task<HttpResult> send(QByteArray method, QUrl url, RequestOptions options = {},
                               QByteArray body = {}, CancelToken cancel = CancelToken()) const;

  const std::string& userAgent() const;
  const HttpClientSettings& settings() const;
  std::string currentProxyRule() const;

  struct Config;

 private:
  std::shared_ptr<const Config> config_;
};

// "https://host:port": all of a URL that a log line may show (no user information, path or
// query, which can carry tokens).
std::string loggableOrigin(const QUrl& url);

}  // namespace vesk::foundation

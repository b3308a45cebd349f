/*
 * Turns the app's asynchronous HTTP client into blocking calls for tests: each call makes a
 * client, starts one request and runs the event loop until the answer or a failure is there. Since
 * the loop keeps running, a server living on the same thread gets its turn to answer.
 */
#pragma once

#include <chrono>
#include <string>

#include "event_loop.h"
#include "http/http_client.h"
#include "testing/standin_process.h"

namespace vesk::standin::testing {

// The app's HTTP client, trusting the test CA, with short time-outs and no retry delay.
inline foundation::HttpClient testClient(
    std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  foundation::HttpClientSettings settings;
  settings.timeouts = {timeout, timeout, timeout};
  // Retries still happen, just 1 ms apart; a request whose connection was closed is sent again.
  settings.retryDelay = std::chrono::milliseconds(1);
  settings.tls = trustingTestCa();
  // The first argument goes out as the User-Agent, which the request log test looks for.
  return foundation::HttpClient(
      "standin-test", [] { return std::string("DIRECT"); }, settings);
}

inline foundation::HttpResult get(const std::string& url, foundation::RequestOptions options = {}) {
  options.responseType = foundation::ResponseType::bytes;
  // The temporary client lives until the end of this full expression, and await returns inside it,
  // so the client outlasts its request.
  return vesk::testing::await(
      testClient().get(QUrl(QString::fromStdString(url)), std::move(options)));
}

inline foundation::HttpResult send(const std::string& method, const std::string& url,
                                   const std::string& body = {}) {
  foundation::RequestOptions options;
  options.responseType = foundation::ResponseType::bytes;
  return vesk::testing::await(testClient().send(QByteArray::fromStdString(method),
                                                QUrl(QString::fromStdString(url)), options,
                                                QByteArray::fromStdString(body)));
}

}  // namespace vesk::standin::testing

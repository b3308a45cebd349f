#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QHttpServer>
#include <QHttpServerResponder>
#include <QUrl>

namespace vesk::testing {

// A real HTTP server on loopback (plain, or TLS with the test certificate) with the routes the
// client tests need:
//   /text              "hello" as text
//   /json              {"ok":true}
//   /not-json          "{oops" said to be JSON
//   /status/<n>        answers status n, every time
//   /flaky/<n>         answers n the first time, then 200 "recovered"
//   /echo              the request's headers and target as JSON
//   /repeated          X-Multi twice (once with a comma inside) and X-Single once
//   /big/<n>           n bytes
//   /redirect/<n>      302 to /text, or to /redirect/<n-1> while n > 1
//   /elsewhere         302 to the same path on `redirectTarget`
//   /silent            never answers
class TestHttpServer {
 public:
  struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // lower-case names
  };

  explicit TestHttpServer(bool tls = false);
  ~TestHttpServer();

  quint16 port() const { return port_; }
  // "http://127.0.0.1:<port><path>" (https with TLS).
  QUrl url(const QString& path) const;
  QString urlText(const QString& path) const { return url(path).toString(); }

  const std::vector<Request>& requests() const { return requests_; }
  int count(const std::string& path) const;
  void clear() { requests_.clear(); }

  QUrl redirectTarget;

 private:
  void record(const QHttpServerRequest& request);

  bool tls_;
  QHttpServer server_;
  quint16 port_ = 0;
  std::vector<Request> requests_;
  std::map<std::string, int> flakyAnswered_;
  std::vector<std::unique_ptr<QHttpServerResponder>> held_;
};

}  // namespace vesk::testing

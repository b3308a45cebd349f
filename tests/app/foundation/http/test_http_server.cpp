#include "test_http_server.h"

#include <stdexcept>

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonObject>

#include "test_tls.h"

namespace vesk::testing {
namespace {

using StatusCode = QHttpServerResponder::StatusCode;

StatusCode status(int code) { return static_cast<StatusCode>(code); }

}  // namespace

TestHttpServer::TestHttpServer(bool tls) : tls_(tls) {
  server_.route("/text", [this](const QHttpServerRequest& request) {
    record(request);
    return QHttpServerResponse("text/plain", "hello");
  });
  server_.route("/json", [this](const QHttpServerRequest& request) {
    record(request);
    return QHttpServerResponse("application/json", R"({"ok":true})");
  });
  server_.route("/not-json", [this](const QHttpServerRequest& request) {
    record(request);
    return QHttpServerResponse("application/json", "{oops");
  });
  server_.route("/status/<arg>", [this](int code, const QHttpServerRequest& request) {
    record(request);
    return QHttpServerResponse("text/plain", "status " + QByteArray::number(code), status(code));
  });
  server_.route("/flaky/<arg>", [this](int code, const QHttpServerRequest& request) {
    record(request);
    const auto path = request.url().path().toStdString();
    if (flakyAnswered_[path]++ == 0)
      return QHttpServerResponse("text/plain", "try again", status(code));
    return QHttpServerResponse("text/plain", "recovered");
  });
  server_.route("/echo", [this](const QHttpServerRequest& request) {
    record(request);
    QJsonObject headers;
    for (const auto& [name, value] : request.headers())
      headers.insert(QString::fromLatin1(name).toLower(), QString::fromUtf8(value));
    return QHttpServerResponse(QJsonObject{{"headers", headers},
                                           {"url", request.url().toString()},
                                           {"userInfo", request.url().userInfo()}});
  });
  server_.route("/repeated", [this](const QHttpServerRequest& request) {
    record(request);
    QHttpServerResponse response("text/plain", "repeated");
    response.addHeader("X-Multi", "a");
    response.addHeader("X-Single", "one");
    response.addHeader("X-Multi", "b, c");
    return response;
  });
  server_.route("/big/<arg>", [this](int size, const QHttpServerRequest& request) {
    record(request);
    QByteArray body(size, '\0');
    for (int i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
    return QHttpServerResponse("application/octet-stream", body);
  });
  server_.route("/redirect/<arg>", [this](int hops, const QHttpServerRequest& request) {
    record(request);
    QHttpServerResponse response(StatusCode::Found);
    response.setHeader(
        "Location", hops > 1 ? "/redirect/" + QByteArray::number(hops - 1) : QByteArray("/text"));
    return response;
  });
  server_.route("/elsewhere", [this](const QHttpServerRequest& request) {
    record(request);
    QHttpServerResponse response(StatusCode::Found);
    response.setHeader("Location", redirectTarget.toEncoded());
    return response;
  });
  server_.route("/silent",
                [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                  record(request);
                  held_.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
                });
  if (tls_) server_.sslSetup(testCertificate().certificate, testCertificate().key);
  port_ = server_.listen(QHostAddress::LocalHost, 0);
  if (port_ == 0) throw std::runtime_error("the test server cannot listen");
}

TestHttpServer::~TestHttpServer() { held_.clear(); }

QUrl TestHttpServer::url(const QString& path) const {
  return QUrl(QString("%1://127.0.0.1:%2%3").arg(tls_ ? "https" : "http").arg(port_).arg(path));
}

int TestHttpServer::count(const std::string& path) const {
  int n = 0;
  for (const auto& request : requests_) n += request.path == path ? 1 : 0;
  return n;
}

void TestHttpServer::record(const QHttpServerRequest& request) {
  Request entry;
  switch (request.method()) {
    case QHttpServerRequest::Method::Get:
      entry.method = "GET";
      break;
    case QHttpServerRequest::Method::Post:
      entry.method = "POST";
      break;
    default:
      entry.method = "OTHER";
      break;
  }
  entry.path = request.url().path().toStdString();
  for (const auto& [name, value] : request.headers())
    entry.headers[QString::fromLatin1(name).toLower().toStdString()] = value.toStdString();
  requests_.push_back(std::move(entry));
}

}  // namespace vesk::testing

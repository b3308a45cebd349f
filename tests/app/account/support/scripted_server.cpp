/*
 * Answers HTTPS requests on the loopback interface from answers prepared by a test. A request is
 * first recorded, then matched by its path to an answer, and finally written out or held open.
 * Tests queue answers or set handlers before the client calls, and read the recorded requests
 * afterwards.
 */
#include "scripted_server.h"

#include <stdexcept>

#include <QHttpServerRequest>

#include "test_tls.h"

namespace vesk::testing {

ScriptedServer::ScriptedServer() {
  // TLS is set up before listen(), which applies it to the socket it opens. Port 0 lets the system
  // pick a free port, and a returned 0 means that listening failed.
  sslSetup(testCertificate().certificate, testCertificate().key);
  port_ = listen(QHostAddress::LocalHost, 0);
  if (port_ == 0) throw std::runtime_error("the scripted server cannot listen");
}

ScriptedServer::~ScriptedServer() { held_.clear(); }

QUrl ScriptedServer::baseUrl() const { return QUrl(QString("https://localhost:%1").arg(port_)); }

void ScriptedServer::queue(const std::string& path, Answer answer) {
  queued_[path].push_back(std::move(answer));
}

void ScriptedServer::handle(const std::string& path, Handler handler) {
  handlers_[path] = std::move(handler);
}

std::vector<ScriptedServer::Request> ScriptedServer::requestsTo(const std::string& path) const {
  // The matches are copies in order of arrival, so they stay valid after clear().
  std::vector<Request> found;
  for (const auto& request : requests_)
    if (request.path == path) found.push_back(request);
  return found;
}

bool ScriptedServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  Request entry;
  entry.method = request.method() == QHttpServerRequest::Method::Post  ? "POST"
                 : request.method() == QHttpServerRequest::Method::Get ? "GET"
                                                                       : "OTHER";
  entry.path = request.url().path().toStdString();
  // Names are lowered so that lookups don't depend on the client's spelling. A repeated header
  // keeps its last value.
  for (const auto& [name, value] : request.headers())
    entry.headers[QString::fromLatin1(name).toLower().toStdString()] = value.toStdString();
  entry.body = request.body();
  // Recorded before an answer is chosen, so unknown paths and stalled requests show up too.
  requests_.push_back(entry);

  Answer answer{.status = 404, .body = R"({"error":"no such path"})"};
  // A queued answer is used once. With two queued and a handler set, the third request reaches the
  // handler.
  if (auto& queue = queued_[entry.path]; !queue.empty()) {
    answer = std::move(queue.front());
    queue.pop_front();
  } else if (const auto handler = handlers_.find(entry.path); handler != handlers_.end()) {
    answer = handler->second(entry);
  }

  auto responder = std::make_unique<QHttpServerResponder>(makeResponder(request, socket));
  if (answer.stall) {
    // Nothing is written; the responder is kept until the server is destroyed. Returning true
    // still tells Qt that the request was taken.
    held_.push_back(std::move(responder));
    return true;
  }
  responder->writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(answer.status));
  if (!answer.contentType.isEmpty()) responder->writeHeader("Content-Type", answer.contentType);
  for (const auto& [name, value] : answer.headers) responder->writeHeader(name, value);
  responder->writeHeader("Content-Length", QByteArray::number(answer.body.size()));
  responder->writeBody(answer.body);
  return true;
}

// The base class requires this override, but handleRequest returns true on its every return path,
// so Qt has no request to pass here.
void ScriptedServer::missingHandler(const QHttpServerRequest&, QTcpSocket*) {}

ScriptedServer::Answer jsonAnswer(int status, const char* json) {
  return ScriptedServer::Answer{.status = status, .body = json};
}

}  // namespace vesk::testing

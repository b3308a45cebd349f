#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHttpServerResponder>
#include <QUrl>

namespace vesk::testing {

// A loopback HTTPS server (the test certificate) that answers each path from a script: queued
// answers first, then the path's handler, else 404. For the account client's unit tests, where
// each test needs answers no real service would give (odd statuses, repeated headers, stalls).
class ScriptedServer : public QAbstractHttpServer {
 public:
  struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // lower-case names
    QByteArray body;
  };
  struct Answer {
    int status = 200;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray contentType = "application/json";
    // Never answer (the connection stays open).
    bool stall = false;
  };
  using Handler = std::function<Answer(const Request&)>;

  ScriptedServer();
  ~ScriptedServer() override;

  QUrl baseUrl() const;
  void queue(const std::string& path, Answer answer);
  void handle(const std::string& path, Handler handler);

  const std::vector<Request>& requests() const { return requests_; }
  std::vector<Request> requestsTo(const std::string& path) const;
  void clear() { requests_.clear(); }

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  quint16 port_ = 0;
  std::map<std::string, std::deque<Answer>> queued_;
  std::map<std::string, Handler> handlers_;
  std::vector<Request> requests_;
  std::vector<std::unique_ptr<QHttpServerResponder>> held_;
};

// A JSON answer of the given status.
ScriptedServer::Answer jsonAnswer(int status, const char* json);

}  // namespace vesk::testing

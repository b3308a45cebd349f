#pragma once

#include <functional>
#include <vector>

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace vesk::testing {

// A loopback TCP server that answers with whatever a test writes, for answers a real server
// would not send: malformed heads, bodies cut short, stalls. Without an answer function it
// accepts connections and never reads from them.
class RawServer {
 public:
  // Called once the request head has arrived, with the socket and what was read.
  using Answer = std::function<void(QTcpSocket& socket, const QByteArray& request)>;

  explicit RawServer(Answer answer = {});

  quint16 port() const { return server_.serverPort(); }
  QUrl url(const QString& path, const QString& scheme = "http") const;
  int connections() const { return connections_; }
  const std::vector<QByteArray>& requests() const { return requests_; }

 private:
  QTcpServer server_;
  Answer answer_;
  int connections_ = 0;
  std::vector<QByteArray> requests_;
};

// A port on loopback where nothing listens (taken from the system, then released).
quint16 freePort();

}  // namespace vesk::testing

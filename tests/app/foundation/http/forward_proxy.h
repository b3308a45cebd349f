#pragma once

#include <string>
#include <vector>

#include <QTcpServer>

namespace vesk::testing {

// A real forward proxy on loopback: tunnels CONNECT requests and forwards requests in absolute
// form to their origin. Keeps the request line of everything it was asked for.
class ForwardProxy {
 public:
  ForwardProxy();

  quint16 port() const { return server_.serverPort(); }
  // "CONNECT 127.0.0.1:4431" or "GET http://127.0.0.1:8080/text".
  const std::vector<std::string>& requests() const { return requests_; }
  void clear() { requests_.clear(); }

 private:
  void accept(QTcpSocket* client);

  QTcpServer server_;
  std::vector<std::string> requests_;
};

}  // namespace vesk::testing

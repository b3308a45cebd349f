#include "raw_server.h"

#include "loopback_port.h"

#include <memory>
#include <stdexcept>

namespace vesk::testing {

RawServer::RawServer(Answer answer) : answer_(std::move(answer)) {
  if (!server_.listen(QHostAddress::LocalHost, 0))
    throw std::runtime_error("the raw server cannot listen");
  QObject::connect(&server_, &QTcpServer::newConnection, [this] {
    while (auto* socket = server_.nextPendingConnection()) {
      ++connections_;
      socket->setParent(&server_);
      if (!answer_) {
        // Never read: once this small buffer is full the client's writes back up.
        socket->setReadBufferSize(1024);
        continue;
      }
      auto received = std::make_shared<QByteArray>();
      auto answered = std::make_shared<bool>(false);
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received, answered] {
        *received += socket->readAll();
        if (*answered || !received->contains("\r\n\r\n")) return;
        *answered = true;
        requests_.push_back(*received);
        answer_(*socket, *received);
      });
    }
  });
}

QUrl RawServer::url(const QString& path, const QString& scheme) const {
  return QUrl(QString("%1://127.0.0.1:%2%3").arg(scheme).arg(port()).arg(path));
}

quint16 freePort() { return freeLoopbackPort(); }

}  // namespace vesk::testing

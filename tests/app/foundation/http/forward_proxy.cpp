/*
 * Accepts connections on loopback, reads each request head, notes its method and target, and
 * connects to the server it names. A CONNECT request becomes a blind tunnel, any other is
 * rewritten from absolute to origin form and passed on. After that pipe copies bytes both ways.
 * All of it runs in Qt signal handlers, so the thread's event loop has to turn for the proxy to
 * work.
 */
#include "forward_proxy.h"

#include <memory>
#include <stdexcept>

#include <QTcpSocket>
#include <QUrl>

namespace vesk::testing {
namespace {

// Copies bytes both ways until either side closes.
void pipe(QTcpSocket* client, QTcpSocket* upstream) {
  // The receiving socket is the context object, so Qt drops the connection when either socket is
  // destroyed.
  QObject::connect(upstream, &QTcpSocket::readyRead, client,
                   [client, upstream] { client->write(upstream->readAll()); });
  QObject::connect(client, &QTcpSocket::readyRead, upstream,
                   [client, upstream] { upstream->write(client->readAll()); });
  // Bytes still buffered are passed on before the close; disconnectFromHost waits until they are
  // written.
  QObject::connect(upstream, &QTcpSocket::disconnected, client, [client, upstream] {
    client->write(upstream->readAll());
    client->disconnectFromHost();
  });
  QObject::connect(client, &QTcpSocket::disconnected, upstream,
                   [upstream] { upstream->disconnectFromHost(); });
}

}  // namespace

ForwardProxy::ForwardProxy() {
  // Port 0 lets the system pick a free port, which port() then reports.
  if (!server_.listen(QHostAddress::LocalHost, 0))
    throw std::runtime_error("the proxy cannot listen");
  // One signal may stand for several waiting connections, so the loop goes on until none is left.
  QObject::connect(&server_, &QTcpServer::newConnection, [this] {
    while (auto* client = server_.nextPendingConnection()) accept(client);
  });
}

void ForwardProxy::accept(QTcpSocket* client) {
  client->setParent(&server_);
  // The handler runs long after accept has returned, so its state is shared and not local.
  auto head = std::make_shared<QByteArray>();
  auto started = std::make_shared<bool>(false);
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(
      client, &QTcpSocket::readyRead, client, [this, client, head, started, connection] {
        if (*started) return;
        *head += client->readAll();
        // The head may come in pieces; nothing is decided until its closing blank line is there.
        const auto end = head->indexOf("\r\n\r\n");
        if (end < 0) return;
        *started = true;
        // From here on client bytes stay in the socket until pipe or the connected handler takes
        // them.
        QObject::disconnect(*connection);

        const auto lineEnd = head->indexOf("\r\n");
        const auto parts = head->left(lineEnd).split(' ');
        if (parts.size() != 3) {
          client->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
          client->disconnectFromHost();
          return;
        }
        const auto& method = parts[0];
        const auto& target = parts[1];
        requests_.push_back((method + " " + target).toStdString());

        auto* upstream = new QTcpSocket(client);
        const bool tunnel = method == "CONNECT";
        QString host;
        quint16 port = 0;
        QByteArray forward;
        if (tunnel) {
          const auto colon = target.lastIndexOf(':');
          host = QString::fromLatin1(target.left(colon));
          port = target.mid(colon + 1).toUShort();
          // Skips the four bytes of the blank line; whatever follows already belongs to the
          // tunnel.
          forward = head->mid(end + 4);
        } else {
          const QUrl url(QString::fromLatin1(target));
          host = url.host();
          port = static_cast<quint16>(url.port(80));
          auto origin = url.path(QUrl::FullyEncoded).toLatin1();
          if (origin.isEmpty()) origin = "/";
          if (url.hasQuery()) origin += "?" + url.query(QUrl::FullyEncoded).toLatin1();
          forward = method + " " + origin + " " + parts[2] + head->mid(lineEnd);
        }
        QObject::connect(upstream, &QTcpSocket::connected, client, [=] {
          // The client waits for this answer before it starts TLS, so it has to go ahead of any
          // upstream byte.
          if (tunnel) client->write("HTTP/1.1 200 Connection established\r\n\r\n");
          upstream->write(forward);
          pipe(client, upstream);
          // Bytes that came in while the connection was being made have already had their
          // readyRead, so pipe alone could leave them lying.
          if (client->bytesAvailable() > 0) upstream->write(client->readAll());
        });
        QObject::connect(upstream, &QTcpSocket::errorOccurred, client,
                         [client, upstream](QAbstractSocket::SocketError error) {
                           // A close by the server is a normal end, and on an open connection a
                           // 502 would land in the middle of the answer. What remains is a
                           // connection that could not be made.
                           if (error == QAbstractSocket::RemoteHostClosedError ||
                               upstream->state() == QAbstractSocket::ConnectedState)
                             return;
                           client->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
                           client->disconnectFromHost();
                         });
        upstream->connectToHost(host, port);
      });
}

}  // namespace vesk::testing

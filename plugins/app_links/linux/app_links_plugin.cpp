#include <cstdio>

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include "instance_socket.h"
#include "vesk/plugins/app_links.h"
#include "vesk/plugins/plugin_lookup.h"
#include "vesk/plugins/plugin_names.h"
#include "vesk/plugins/window_manager.h"
#include "vesk_app_links_plugin.h"

namespace vesk::plugins {
namespace {

// Links reach the app as the launch link and from later starts of the program, which hand their
// link to this instance over a local socket and end; the window then comes to the front.
class QtAppLinks : public AppLinks {
 public:
  QtAppLinks() {
    for (const auto& argument : QCoreApplication::arguments().mid(1)) {
      if (argument.startsWith(QStringLiteral("vesk://"))) {
        initial_ = argument;
        break;
      }
    }
    listen();
  }

  QString initialLink() const override { return initial_; }
  void deliver(const QString& link) override { emit linkReceived(link); }

 private:
  void listen() {
    // The host claimed the instance before the engine was made: links of later starts already
    // wait in that socket.
    if (const int claimed = app_links::takeClaimedSocket(); claimed >= 0) {
      if (!server_.listen(claimed)) return;
    } else {
      const auto path = QString::fromStdString(app_links::instanceSocketPath());
      // A socket file left by an instance that died takes no connection: it is replaced.
      if (QFile::exists(path) && !app_links::forwardToRunningInstance(std::string()))
        QLocalServer::removeServer(path);
      server_.setSocketOptions(QLocalServer::UserAccessOption);
      if (!server_.listen(path)) return;
    }
    QObject::connect(&server_, &QLocalServer::newConnection, this, [this] {
      while (auto* socket = server_.nextPendingConnection()) receive(socket);
    });
  }

  void receive(QLocalSocket* socket) {
    auto bytes = std::make_shared<QByteArray>();
    auto overflow = std::make_shared<bool>(false);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, bytes, overflow] {
      bytes->append(socket->readAll());
      if (bytes->size() > static_cast<qsizetype>(app_links::kMaxForwardedLinkBytes)) {
        *overflow = true;
        bytes->clear();
        socket->abort();
      }
    });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket, bytes, overflow] {
      if (!*overflow && socket->isOpen()) bytes->append(socket->readAll());
      socket->deleteLater();
      if (*overflow) {
        qWarning("app links: dropped a forwarded link over the size limit");
      } else if (!bytes->isEmpty()) {
        emit linkReceived(QString::fromUtf8(*bytes));
      }
      bringToFront();
    });
  }

  void bringToFront() {
    if (auto* window = findPlugin<WindowManager>(kWindowManager)) {
      if (window->isMinimized()) window->restore();
      window->show(true);
      window->focus();
    }
  }

  QString initial_;
  QLocalServer server_;
};

}  // namespace
}  // namespace vesk::plugins

extern "C" void VeskAppLinksPluginRegisterWithRegistrar(VeskPluginRegistrarRef registrar) {
  VeskPluginRegistrarPublish(registrar, new vesk::plugins::QtAppLinks,
                             [](void* s) { delete static_cast<vesk::plugins::QtAppLinks*>(s); });
}

extern "C" bool VeskAppLinksForwardToRunningInstance(const char* link) {
  return vesk::plugins::app_links::forwardToRunningInstance(link ? link : "");
}

extern "C" bool VeskAppLinksClaimInstance(const char* link) {
  using vesk::plugins::app_links::InstanceClaim;
  switch (vesk::plugins::app_links::claimInstance(link ? link : "")) {
    case InstanceClaim::first:
      return true;
    case InstanceClaim::handedOver:
      return false;
    case InstanceClaim::busy:
      std::fputs("another instance holds this data folder and takes no link; ending\n", stderr);
      return false;
  }
  return false;
}

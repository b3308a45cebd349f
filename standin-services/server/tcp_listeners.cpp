/*
 * Brings the open TCP listeners in line with a scenario's section and reports the ports they got.
 * open() builds the new set beside the present one: openInto() moves over a listener whose name
 * and port still fit and starts a new one otherwise. Only when the whole section has gone through
 * does the new set replace servers_. port() and ports() ask the live sockets, so a listener opened
 * with port 0 shows its real number.
 */
#include "server/tcp_listeners.h"

#include <QTcpServer>
#include <QTcpSocket>

#include "server/scenario_error.h"

namespace vesk::standin {

TcpListeners::TcpListeners() = default;
TcpListeners::~TcpListeners() = default;

void TcpListeners::open(const nlohmann::ordered_json* section) {
  std::map<std::string, std::unique_ptr<QTcpServer>> opened;
  std::vector<std::string> keptNames;
  // A scenario that fails leaves the listeners as they were.
  const auto putBack = [&] {
    // Only the moved listeners need this, since their entries were erased from servers_. Newly
    // opened ones close when `opened` goes out of scope.
    for (const auto& name : keptNames) servers_[name] = std::move(opened[name]);
  };
  try {
    openInto(section, opened, keptNames);
  } catch (...) {
    putBack();
    throw;
  }
  // What is still in servers_ here was dropped from the section or given another port, and this
  // assignment closes it. Without a section `opened` is empty, so every listener closes.
  servers_ = std::move(opened);
}

void TcpListeners::openInto(const nlohmann::ordered_json* section,
                            std::map<std::string, std::unique_ptr<QTcpServer>>& opened,
                            std::vector<std::string>& keptNames) {
  if (section) {
    if (!section->is_object())
      throw ScenarioError("listeners: an object of names and ports is expected");
    for (const auto& [name, portValue] : section->items()) {
      if (!portValue.is_number_integer() || portValue.get<int>() < 0 ||
          portValue.get<int>() > 65535)
        throw ScenarioError("listeners." + name + ": a port from 0 to 65535 is expected");
      const auto wanted = static_cast<quint16>(portValue.get<int>());
      // The same listener of the scenario before is kept: its port stays what the stored
      // configurations name.
      if (auto kept = servers_.find(name);
          kept != servers_.end() && (wanted == 0 || kept->second->serverPort() == wanted)) {
        // With 5000 open under this name, a wanted 0 or 5000 keeps the listener, while 5001 opens
        // a new one.
        opened.emplace(name, std::move(kept->second));
        servers_.erase(kept);
        keptNames.push_back(name);
        continue;
      }
      auto server = std::make_unique<QTcpServer>();
      if (!server->listen(QHostAddress::LocalHost, wanted))
        throw ScenarioError("listeners." + name + ": cannot listen on 127.0.0.1:" +
                            std::to_string(wanted) + ": " + server->errorString().toStdString());
      // The bare pointer stays valid when the unique_ptr is moved between maps, as the server
      // object itself does not move.
      auto* raw = server.get();
      QObject::connect(raw, &QTcpServer::newConnection, raw, [raw] {
        while (auto* socket = raw->nextPendingConnection()) {
          socket->disconnectFromHost();
          QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
      });
      opened.emplace(name, std::move(server));
    }
  }
}

std::optional<int> TcpListeners::port(const std::string& name) const {
  const auto found = servers_.find(name);
  if (found == servers_.end()) return std::nullopt;
  return found->second->serverPort();
}

std::map<std::string, int> TcpListeners::ports() const {
  std::map<std::string, int> all;
  for (const auto& [name, server] : servers_) all.emplace(name, server->serverPort());
  return all;
}

}  // namespace vesk::standin

#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QAbstractHttpServer>
#include <QString>
#include <nlohmann/json.hpp>

#include "server/cryptolink_writer.h"
#include "server/request_log.h"
#include "server/route_table.h"
#include "server/service_role.h"
#include "server/tcp_listeners.h"

namespace vesk::standin {

struct StandinOptions {
  // 0: a free port, chosen by the system.
  quint16 port = 0;
  // The server's certificate and key (PEM); the test CA signed them.
  QString certificateFile;
  QString keyFile;
  // The link key (64 hex digits); without it no role can hand out import links.
  QString cryptolinkKeyFile;
  // Where every request is also written, one JSON object per line.
  QString requestLogFile;
  // The private key update offers are signed with (PEM, P-256) and the id the app knows it by.
  QString updateKeyFile;
  std::string updateKeyId;
};

// The operator's services on 127.0.0.1 over HTTPS: each role adds its routes from its section of
// the scenario; every request to a role is recorded. Under /_standin/ it answers to tests and
// scripts: GET and DELETE requests (the log), PUT scenario (a new scenario), GET link?target=
// (an import link of an address or a path of this server).
class StandinServer : public QAbstractHttpServer {
 public:
  explicit StandinServer(StandinOptions options, std::vector<RoleKind> roles);
  ~StandinServer() override;

  // Listens; the port. Throws std::runtime_error with the reason when it cannot (a taken port,
  // an unreadable certificate or key).
  quint16 start();
  quint16 port() const { return port_; }
  // "https://127.0.0.1:<port>"
  std::string origin() const;

  // Replaces the scenario. Throws ScenarioError, and keeps the scenario before, when the new one
  // has an unknown section or a role cannot use its own.
  void loadScenario(const nlohmann::ordered_json& scenario);
  void loadScenarioFile(const QString& path);

  RequestLog& requests() { return log_; }
  const CryptolinkWriter& links() const { return links_; }
  const TcpListeners& listeners() const { return listeners_; }
  // An import link of `target`: an https address, or a path of this server.
  std::string importLinkFor(const std::string& target) const;

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  Answer controlAnswer(const StandinRequest& request);

  StandinOptions options_;
  std::vector<RoleKind> kinds_;
  std::vector<std::unique_ptr<ServiceRole>> roles_;
  nlohmann::ordered_json scenario_ = nlohmann::ordered_json::object();
  RouteTable routes_;
  RequestLog log_;
  CryptolinkWriter links_;
  UpdateOfferSigner updateSigner_;
  TcpListeners listeners_;
  quint16 port_ = 0;
};

}  // namespace vesk::standin

/*
 * Runs the roles behind one HTTPS server on the loopback address. start reads the certificate and
 * key, listens, and loads an empty scenario; loadScenario builds a new set of listeners, roles and
 * routes and puts it in place of the old. A request is converted by requestOf, then goes either to
 * controlAnswer or through the log and the route table to a role's handler, and both ways end in
 * deliverAnswer. A scenario sent to the control endpoint takes the same loadScenario path as one
 * from a file.
 */
#include "server/standin_server.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include "server/scenario_error.h"

namespace vesk::standin {
namespace {

constexpr std::string_view kControlPrefix = "/_standin/";

QByteArray readAll(const QString& path, const char* what) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(std::string("cannot read the ") + what + " " + path.toStdString());
  return file.readAll();
}

std::string methodName(QHttpServerRequest::Method method) {
  switch (method) {
    case QHttpServerRequest::Method::Get:
      return "GET";
    case QHttpServerRequest::Method::Put:
      return "PUT";
    case QHttpServerRequest::Method::Delete:
      return "DELETE";
    case QHttpServerRequest::Method::Post:
      return "POST";
    case QHttpServerRequest::Method::Head:
      return "HEAD";
    case QHttpServerRequest::Method::Options:
      return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
      return "PATCH";
    default:
      // Only a route added for any method can match this name, unless a role registers "OTHER"
      // itself.
      return "OTHER";
  }
}

StandinRequest requestOf(const QHttpServerRequest& request) {
  StandinRequest made;
  made.method = methodName(request.method());
  // The path stays percent-encoded, so a route for "/a b" has to be added as "/a%20b".
  made.path = request.url().path(QUrl::FullyEncoded).toStdString();
  made.query = request.url().query(QUrl::FullyEncoded).toStdString();
  for (const auto& [name, value] : request.headers())
    made.headers.emplace_back(lowerAscii(name.toStdString()), value.toStdString());
  made.body = request.body();
  return made;
}

Answer errorAnswer(int status, const std::string& message) {
  return Answer::json(status, {{"error", message}});
}

}  // namespace

// The log is built from options_, not from the moved parameter; this works because options_ is
// declared before log_. A log or key file that cannot be used makes the constructor throw.
StandinServer::StandinServer(StandinOptions options, std::vector<RoleKind> roles)
    : options_(std::move(options)), kinds_(std::move(roles)), log_(options_.requestLogFile) {
  if (!options_.cryptolinkKeyFile.isEmpty())
    links_ = CryptolinkWriter::fromKeyFile(options_.cryptolinkKeyFile);
  if (!options_.updateKeyFile.isEmpty())
    updateSigner_ = UpdateOfferSigner::fromKeyFile(options_.updateKeyFile, options_.updateKeyId);
}

StandinServer::~StandinServer() = default;

quint16 StandinServer::start() {
  const QSslCertificate certificate(readAll(options_.certificateFile, "certificate"), QSsl::Pem);
  const QSslKey key(readAll(options_.keyFile, "key"), QSsl::Ec, QSsl::Pem);
  if (certificate.isNull()) throw std::runtime_error("the certificate is not a PEM certificate");
  if (key.isNull()) throw std::runtime_error("the key is not a PEM EC private key");
  auto tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(certificate);
  tls.setPrivateKey(key);
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients are not asked for certificates
  auto* server = new QSslServer(this);
  server->setSslConfiguration(tls);
  if (!server->listen(QHostAddress::LocalHost, options_.port)) {
    // Copied before the delete, since the text belongs to the server object.
    const auto reason = server->errorString().toStdString();
    delete server;
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(options_.port) + ": " +
                             reason);
  }
  bind(server);
  // Must be set before the scenario is loaded, because roles receive origin(), which contains it.
  // With port 0 in the options this is the port the system chose.
  port_ = server->serverPort();
  // With an empty scenario each role is configured with a null section and still adds its routes.
  loadScenario(nlohmann::ordered_json::object());
  return port_;
}

std::string StandinServer::origin() const { return "https://127.0.0.1:" + std::to_string(port_); }

std::string StandinServer::importLinkFor(const std::string& target) const {
  return links_.importLink(target.starts_with("/") ? origin() + target : target);
}

void StandinServer::loadScenario(const nlohmann::ordered_json& scenario) {
  if (!scenario.is_object()) throw ScenarioError("a scenario is a JSON object");
  // All section names are checked before anything is touched, so a misspelt one leaves the running
  // scenario alone.
  for (const auto& [section, value] : scenario.items()) {
    const bool known = section == "listeners" || std::ranges::any_of(kinds_, [&](const auto& k) {
                         return k.section == section;
                       });
    if (!known) throw ScenarioError("unknown section [" + section + "]");
  }
  const auto sectionOf = [](const nlohmann::ordered_json& json, const char* name) {
    return json.contains(name) ? &json.at(name) : nullptr;
  };
  // Opened before the roles are configured, as a role may ask for a listener's port while it reads
  // its section.
  listeners_.open(sectionOf(scenario, "listeners"));
  // The context is a local, so a role must not keep a reference to it; the pointers inside lead to
  // members of the server and last longer.
  const RoleContext context{
      .origin = origin(),
      .links = &links_,
      .updateSigner = &updateSigner_,
      .listenerPort = [this](const std::string& name) { return listeners_.port(name); }};
  // Roles are collected in a local list, so roles_ and routes_ stay in use unchanged if one of
  // them throws.
  std::vector<std::unique_ptr<ServiceRole>> roles;
  try {
    for (const auto& kind : kinds_) {
      auto role = kind.make();
      role->configure(sectionOf(scenario, kind.section.c_str()), context);
      roles.push_back(std::move(role));
    }
  } catch (...) {
    // The listeners were already switched to the new scenario, so those of the previous one are
    // opened again.
    listeners_.open(sectionOf(scenario_, "listeners"));
    throw;
  }
  RouteTable routes;
  for (const auto& role : roles) role->addRoutes(routes);
  // Moving the list leaves the role objects where they are, so handlers that point to their role
  // remain valid.
  roles_ = std::move(roles);
  routes_ = std::move(routes);
  // Kept so that a later load that fails can reopen these listeners.
  scenario_ = scenario;
}

void StandinServer::loadScenarioFile(const QString& path) {
  const auto text = readAll(path, "scenario");
  // The last argument turns exceptions off: bad JSON comes back as a discarded value, tested
  // below.
  const auto scenario = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
  if (scenario.is_discarded()) throw ScenarioError(path.toStdString() + " is not valid JSON");
  loadScenario(scenario);
}

bool StandinServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  const auto incoming = requestOf(request);
  // Control requests are answered before the log is reached, so reading the log does not add to
  // it.
  if (incoming.path.starts_with(kControlPrefix)) {
    deliverAnswer(socket, controlAnswer(incoming));
    return true;
  }
  // Recorded before the lookup, so requests that match no route appear in the log too.
  log_.record(incoming);
  const auto* handler = routes_.find(incoming.method, incoming.path);
  if (!handler) {
    deliverAnswer(socket, errorAnswer(404, "nothing at " + incoming.path));
    return true;
  }
  Answer answer;
  try {
    answer = (*handler)(incoming);
  } catch (const std::exception& error) {
    // An exception from a handler becomes a 500 with its message instead of leaving the server's
    // callback.
    answer = errorAnswer(500, error.what());
  }
  deliverAnswer(socket, std::move(answer));
  return true;
}

void StandinServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket) {
  deliverAnswer(socket, errorAnswer(404, "no route"));
}

Answer StandinServer::controlAnswer(const StandinRequest& request) {
  const auto name = request.path.substr(kControlPrefix.size());
  if (name == "requests" && request.method == "GET") return Answer::json(200, log_.toJson());
  if (name == "requests" && request.method == "DELETE") {
    log_.clear();
    return Answer::empty(204);
  }
  if (name == "scenario" && request.method == "PUT") {
    const auto scenario =
        nlohmann::ordered_json::parse(request.body.begin(), request.body.end(), nullptr, false);
    if (scenario.is_discarded()) return errorAnswer(400, "the scenario is not valid JSON");
    try {
      loadScenario(scenario);
    } catch (const std::exception& error) {
      // Covers unknown sections and roles that reject their section; the message goes to the
      // client.
      return errorAnswer(400, error.what());
    }
    return Answer::empty(204);
  }
  if (name == "link" && request.method == "GET") {
    // A target with a query of its own must be percent-encoded: "target=/a%3Fx=1%26y=2" gives
    // "/a?x=1&y=2", while a bare "&" would end the target early.
    const auto target = QUrlQuery(QString::fromStdString(request.query))
                            .queryItemValue("target", QUrl::FullyDecoded);
    if (target.isEmpty()) return errorAnswer(400, "name a target");
    try {
      return Answer::text(200, QByteArray::fromStdString(importLinkFor(target.toStdString())));
    } catch (const std::exception& error) {
      return errorAnswer(400, error.what());
    }
  }
  // A known name with the wrong method, such as POST requests, ends here as well and gets 404.
  return errorAnswer(404, "no control endpoint " + request.path);
}

}  // namespace vesk::standin

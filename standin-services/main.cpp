// The stand-in operator services: one HTTPS server on 127.0.0.1 that plays the subscription
// server (and the roles added beside it), driven by a scenario file. See README.md.

#include <cstdio>
#include <iostream>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "roles/built_in_roles.h"
#include "server/ready_signal.h"
#include "server/standin_server.h"

namespace {

using vesk::standin::ReadySignal;
using vesk::standin::StandinOptions;
using vesk::standin::StandinServer;

// The server takes `options` when it is built; `main` uses the other three fields itself once the
// server has started.
struct Arguments {
  StandinOptions options;
  QString scenario;
  QString readyFile;
  QStringList links;
};

// Needs the application object first, because the parser takes the arguments from it. `process`
// ends the program itself on `--help` or an unknown option, so what comes back as an exception for
// `main` to report is the port check below.
Arguments parseArguments(const QCoreApplication& app) {
  QCommandLineParser parser;
  parser.setApplicationDescription("Stand-in operator services over HTTPS on 127.0.0.1");
  parser.addHelpOption();
  const QCommandLineOption scenario("scenario", "Scenario file (JSON).", "file");
  const QCommandLineOption port("port", "Port to listen on; 0 for a free one.", "port", "0");
  const QCommandLineOption certificate("cert", "Server certificate (PEM).", "file",
                                       VESK_STANDIN_DEFAULT_CERT);
  const QCommandLineOption key("key", "Server private key (PEM).", "file",
                               VESK_STANDIN_DEFAULT_KEY);
  const QCommandLineOption linkKey("cryptolink-key", "Link key file (64 hex digits).", "file",
                                   VESK_STANDIN_DEFAULT_CRYPTOLINK_KEY);
  const QCommandLineOption updateKey("update-key", "Update offer signing key (PEM, P-256).", "file",
                                     VESK_STANDIN_DEFAULT_UPDATE_KEY);
  const QCommandLineOption updateKeyId("update-key-id", "The key id update offers name.", "id",
                                       VESK_STANDIN_DEFAULT_UPDATE_KEY_ID);
  const QCommandLineOption requestLog("request-log", "Write every request here (JSON lines).",
                                      "file");
  const QCommandLineOption readyFile("ready-file", "Write the ready signal here.", "file");
  const QCommandLineOption link("link",
                                "Put the import link of this path or address in the "
                                "ready signal (repeatable).",
                                "target");
  parser.addOptions({scenario, port, certificate, key, linkKey, updateKey, updateKeyId, requestLog,
                     readyFile, link});
  parser.process(app);

  Arguments arguments;
  bool ok = false;
  const auto portNumber = parser.value(port).toUInt(&ok);
  // `toUInt` clears `ok` for text that is no number and for a negative one, and the upper bound
  // keeps the cast to `quint16` from wrapping: 70000 would otherwise turn into port 4464.
  if (!ok || portNumber > 65535) throw std::runtime_error("--port takes a number up to 65535");
  arguments.options = StandinOptions{.port = static_cast<quint16>(portNumber),
                                     .certificateFile = parser.value(certificate),
                                     .keyFile = parser.value(key),
                                     .cryptolinkKeyFile = parser.value(linkKey),
                                     .requestLogFile = parser.value(requestLog),
                                     .updateKeyFile = parser.value(updateKey),
                                     .updateKeyId = parser.value(updateKeyId).toStdString()};
  arguments.scenario = parser.value(scenario);
  arguments.readyFile = parser.value(readyFile);
  arguments.links = parser.values(link);
  return arguments;
}

}  // namespace

// The order matters: the server starts, the scenario is loaded, the links are made, and only then
// is readiness told. An exception in any of these steps skips the ready signal and ends the
// program with 1, so whoever waits for the signal doesn't see a half-prepared server.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("standin-services");
  try {
    auto arguments = parseArguments(app);
    StandinServer server(arguments.options, vesk::standin::builtInRoles());
    // The returned port goes into the ready signal, since `--port 0`, the default, doesn't tell a
    // caller which one was taken.
    const auto port = server.start();
    if (!arguments.scenario.isEmpty()) server.loadScenarioFile(arguments.scenario);

    ReadySignal ready{
        .port = port, .origin = server.origin(), .listeners = server.listeners().ports()};
    // Keyed by the target as it was typed, so a caller finds its link under the same text; a
    // repeated target has one entry.
    for (const auto& target : arguments.links)
      ready.links[target.toStdString()] = server.importLinkFor(target.toStdString());
    if (!arguments.readyFile.isEmpty()) ready.writeTo(arguments.readyFile);
    // `std::endl` flushes, so a parent process reading a pipe gets the line before `exec` blocks
    // in the event loop.
    std::cout << "ready " << ready.toJson().dump() << std::endl;
    return app.exec();
  } catch (const std::exception& error) {
    std::cerr << "standin-services: " << error.what() << std::endl;
    return 1;
  }
}

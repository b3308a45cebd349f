#include "testing/standin_process.h"

#include <stdexcept>

#include <QDeadlineTimer>
#include <QFile>
#include <QSslCertificate>

#include "roles/built_in_roles.h"

namespace vesk::standin::testing {

StandinOptions testOptions() {
  return StandinOptions{.certificateFile = VESK_STANDIN_DEFAULT_CERT,
                        .keyFile = VESK_STANDIN_DEFAULT_KEY,
                        .cryptolinkKeyFile = VESK_STANDIN_DEFAULT_CRYPTOLINK_KEY,
                        .updateKeyFile = VESK_STANDIN_DEFAULT_UPDATE_KEY,
                        .updateKeyId = VESK_STANDIN_DEFAULT_UPDATE_KEY_ID};
}

std::unique_ptr<StandinServer> startInProcess(const nlohmann::ordered_json& scenario) {
  auto server = std::make_unique<StandinServer>(testOptions(), builtInRoles());
  server->start();
  server->loadScenario(scenario);
  return server;
}

QSslConfiguration trustingTestCa() {
  auto config = QSslConfiguration::defaultConfiguration();
  // The test CA is added to the default authorities, so certificates the system accepts are still
  // accepted.
  auto authorities = config.caCertificates();
  authorities.append(QSslCertificate::fromPath(VESK_TEST_CA_FILE));
  config.setCaCertificates(authorities);
  return config;
}

StandinProcess::StandinProcess(const nlohmann::ordered_json& scenario,
                               std::vector<std::string> links, quint16 port) {
  const auto scenarioFile = dir_.filePath("scenario.json");
  QFile file(scenarioFile);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(QByteArray::fromStdString(scenario.dump())) < 0)
    throw std::runtime_error("cannot write the scenario");
  file.close();
  QStringList arguments{"--scenario",          scenarioFile,    "--port",
                        QString::number(port), "--request-log", dir_.filePath("requests.jsonl")};
  for (const auto& link : links) arguments << "--link" << QString::fromStdString(link);
  process_.start(VESK_STANDIN_PROGRAM, arguments);

  // The ready line can arrive in pieces, so output is gathered over all reads and searched again
  // each time. It counts only once its line end is there.
  QByteArray output;
  QDeadlineTimer deadline(10'000);
  while (!deadline.hasExpired()) {
    if (process_.state() == QProcess::NotRunning) break;
    // Waits at most 100 ms, so that an early exit of the program or the end of the 10 s is noticed
    // even when nothing is printed.
    process_.waitForReadyRead(100);
    output += process_.readAllStandardOutput();
    const auto start = output.indexOf("ready ");
    const auto end = output.indexOf('\n', start);
    if (start >= 0 && end > start) {
      // Skips the 6 characters of "ready ": for "ready {}" and a line end, start is 0 and end is
      // 8, so 2 characters from position 6 are parsed.
      ready_ = ReadySignal::fromJson(
          nlohmann::ordered_json::parse(output.mid(start + 6, end - start - 6)));
      return;
    }
  }
  // A constructor that throws never reaches the destructor of its class, so the child is stopped
  // here.
  process_.kill();
  process_.waitForFinished();
  throw std::runtime_error("standin-services did not get ready: " +
                           process_.readAllStandardError().toStdString());
}

StandinProcess::~StandinProcess() {
  process_.terminate();
  if (!process_.waitForFinished(3000)) {
    process_.kill();
    process_.waitForFinished();
  }
}

std::vector<LoggedRequest> StandinProcess::requests() const {
  std::vector<LoggedRequest> entries;
  QFile file(dir_.filePath("requests.jsonl"));
  // A log that cannot be opened, such as one not yet created, counts as no requests.
  if (!file.open(QIODevice::ReadOnly)) return entries;
  while (!file.atEnd()) {
    const auto line = file.readLine().trimmed();
    if (!line.isEmpty())
      entries.push_back(LoggedRequest::fromJson(nlohmann::ordered_json::parse(line)));
  }
  return entries;
}

// Reading empties the buffer, so a second call returns only what came after the first.
QString StandinProcess::errors() { return QString::fromUtf8(process_.readAllStandardError()); }

}  // namespace vesk::standin::testing

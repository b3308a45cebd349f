#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "server/ready_signal.h"
#include "server/request_log.h"
#include "server/standin_server.h"

namespace vesk::standin::testing {

// The options of a server with the build's test keys and link key.
StandinOptions testOptions();
// A server in this process with the built-in roles, listening on a free port, with `scenario`.
std::unique_ptr<StandinServer> startInProcess(const nlohmann::ordered_json& scenario);

// The system's TLS set-up that also trusts the build's test CA (what a development build of the
// app trusts).
QSslConfiguration trustingTestCa();

// The program in a process of its own, as scripts and benchmarks run it: started with a scenario
// on a free port (or `port`), waited for until it says it is ready, stopped when this goes.
class StandinProcess {
 public:
  // Throws std::runtime_error with what the program said when it does not get ready in 10 s.
  explicit StandinProcess(const nlohmann::ordered_json& scenario,
                          std::vector<std::string> links = {}, quint16 port = 0);
  ~StandinProcess();
  StandinProcess(const StandinProcess&) = delete;
  StandinProcess& operator=(const StandinProcess&) = delete;

  const ReadySignal& ready() const { return ready_; }
  // Every request recorded so far, from the program's request log.
  std::vector<LoggedRequest> requests() const;
  // What the program wrote to its error output.
  QString errors();

 private:
  QTemporaryDir dir_;
  QProcess process_;
  ReadySignal ready_;
};

}  // namespace vesk::standin::testing

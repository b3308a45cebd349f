#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "async/stream.h"
#include "captured_log.h"
#include "core/config/tunnel_config_option.h"
#include "core/service/core_service.h"
#include "event_loop.h"
#include "providers/providers.h"

namespace vesk::core::testing {

using namespace std::chrono_literals;

// A loopback port that was free a moment ago.
std::uint16_t freePort();

// Holds a loopback port: accepts each connection and closes it at once, as a program that is not
// the core would.
class PortSquatter {
 public:
  PortSquatter();
  ~PortSquatter();
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::jthread thread_;
};

// Takes connections on a loopback port and never answers on them (the kernel completes the
// handshakes; nobody reads).
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// A program other than the app's core on a loopback port, started first: it answers the hello
// probe as the core would and records the metadata of every call it gets, of any method of the
// core's services.
class ForeignCore {
 public:
  struct Call {
    std::string method;
    std::multimap<std::string, std::string> metadata;
  };

  ForeignCore();
  ~ForeignCore();
  std::uint16_t port() const { return port_; }
  std::vector<Call> calls() const;

  struct Parts;

 private:
  std::unique_ptr<Parts> parts_;
  std::uint16_t port_ = 0;
};

// Waits until nothing answers on the port any more: a scripted crash of the core takes its server
// down on a thread of its own.
bool waitUntilCoreGone(std::uint16_t port);

// Points VESK_CORE_SCENARIO at a file with `json` until cleared or destroyed. The core reads it
// at each set-up.
class ScenarioFile {
 public:
  explicit ScenarioFile(const std::string& json);
  ~ScenarioFile() { clear(); }
  void clear();

 private:
  QTemporaryDir dir_;
};

// The options the tests apply: no local proxy, so cores of parallel tests never meet.
TunnelConfigOption quietOptions();
// A configuration the core starts without any server.
inline const std::string kDirectConfig = R"({"outbounds":[{"type":"direct","tag":"direct"}]})";

// Collects what a stream delivers.
template <class T>
class Recorder {
 public:
  explicit Recorder(const foundation::Stream<T>& stream)
      : subscription_(stream.listen([this](const T& value) { values.push_back(value); },
                                    [this](std::exception_ptr error) { this->error = error; },
                                    [this] { done = true; })) {}
  bool waitFor(const std::function<bool(const std::vector<T>&)>& accept,
               std::chrono::milliseconds timeout = 10s) {
    return vesk::testing::spinUntil([&] { return accept(values); }, timeout);
  }
  void cancel() { subscription_.cancel(); }

  std::vector<T> values;
  std::exception_ptr error;
  bool done = false;

 private:
  foundation::Subscription subscription_;
};

// A core service on a port of its own, in a container with a fresh support folder, the core
// library from the build's bin folder, and every log record captured.
class CoreServiceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The service of a new container on `port` (the fixture's port when 0).
  std::shared_ptr<CoreService> makeService(int port = 0);
  std::shared_ptr<CoreService> service() { return service_; }

  // Sets the core up and applies quietOptions(); fails the test otherwise.
  void setUpQuietCore();
  // Starts kDirectConfig and waits until the status is started.
  void startDirect();

  bool logged(const std::string& logger, const std::string& message) const {
    return log.has(logger, message);
  }
  int countLogged(const std::string& logger, const std::string& message) const;

  QTemporaryDir dir;
  vesk::testing::CapturedLog log;
  std::uint16_t port = freePort();
  std::vector<std::unique_ptr<foundation::ProviderContainer>> containers;
  std::shared_ptr<CoreService> service_;
};

bool isStarted(const CoreStatus& status);

}  // namespace vesk::core::testing

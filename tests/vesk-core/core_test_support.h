#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core_connection.h"
#include "loaded_core.h"
#include "many_proxy_config.h"
#include "random_token.h"
#include "stream_reader.h"
#include "temp_dir.h"

namespace vesk::standin_core::testing {

using namespace std::chrono_literals;

// A port that was free a moment ago.
std::uint16_t freePort();

// Sets VESK_CORE_SCENARIO to a file with `json` for as long as it lives.
class ScenarioFile {
 public:
  explicit ScenarioFile(const std::string& json);
  ~ScenarioFile();

 private:
  TempDir dir_;
};

// A listening TCP socket that never accepts: connections to it still complete.
class TcpListener {
 public:
  TcpListener();
  ~TcpListener();
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// A loopback server that runs `serve` on each accepted connection, one at a time.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::function<void(int fd)> serve);
  ~LoopbackServer();
  std::uint16_t port() const { return port_; }

  // Echoes what it reads until the client closes.
  static void echo(int fd);

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::jthread thread_;
};

// A listening socket whose accept queue is full: connections to it never complete, as to a
// server that never answers.
class BlackHole {
 public:
  BlackHole();
  ~BlackHole();
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  int filler_ = -1;
  std::uint16_t port_ = 0;
};

// A loopback listener that accepts every connection at once and closes it, counting them.
class CountingServer {
 public:
  CountingServer();
  ~CountingServer();
  std::uint16_t port() const { return port_; }
  int accepted() const { return accepted_.load(); }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<int> accepted_{0};
  std::jthread thread_;
};

// A blocking loopback client socket; -1 when the connection failed.
int connectLoopback(std::uint16_t port);
// Sends `request` and reads until the peer closes (or `timeout`).
std::string sendAndRead(int fd, const std::string& request, std::chrono::milliseconds timeout = 5s);
std::string readFile(const std::filesystem::path& path);

// A configuration with a selector "select" over a urltest group "auto" and two proxies: one
// whose server listens ("Berlin" with the flag of Germany), one on a closed port ("Closed"),
// which "auto" holds first.
std::string twoProxyConfig(std::uint16_t openPort, std::uint16_t closedPort);
inline const std::string kBerlin = "Berlin \U0001F1E9\U0001F1EA";
// The resident memory of this process (the core runs in it), in bytes.
std::int64_t residentBytes();

}  // namespace vesk::standin_core::testing

#include <gtest/gtest.h>

namespace vesk::standin_core::testing {

// A loaded core library set up on a free port with a fresh data folder and token.
class CoreFixture : public ::testing::Test {
 protected:
  // Sets the core up, with `scenario` (JSON) as its scenario file when given.
  void launch(const std::string& scenario = {}) {
    std::optional<ScenarioFile> file;
    if (!scenario.empty()) file.emplace(scenario);
    port = freePort();
    ASSERT_EQ(core.setup(address(), token, data.path()), "");
    connection = std::make_unique<CoreConnection>(port, token);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port); }

  // Starts the two-proxy configuration; the status stream has reached STARTED.
  void startTwoProxies(const std::string& name = "Home") {
    ncore::CoreInfoResponse answer;
    ASSERT_TRUE(connection->settings(R"({"mixed-port":0})", &answer).ok());
    ASSERT_TRUE(connection->start(twoProxyConfig(open.port(), closedPort), name, &answer).ok());
    ASSERT_EQ(answer.messagetype(), ncore::EMPTY) << answer.message();
  }

  TempDir data;
  LoadedCore core;
  std::uint16_t port = 0;
  std::string token = randomToken();
  std::unique_ptr<CoreConnection> connection;
  TcpListener open;
  std::uint16_t closedPort = freePort();
};

}  // namespace vesk::standin_core::testing

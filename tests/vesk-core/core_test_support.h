#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <grpcpp/grpcpp.h>

#include "hello.grpc.pb.h"
#include "ncore.grpc.pb.h"

namespace vesk::standin_core::testing {

using namespace std::chrono_literals;

// A port that was free a moment ago.
std::uint16_t freePort();
// A set-up token: 100 characters of a-z, A-Z and 0-9.
std::string randomToken();

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets VESK_CORE_SCENARIO to a file with `json` for as long as it lives.
class ScenarioFile {
 public:
  explicit ScenarioFile(const std::string& json);
  ~ScenarioFile();

 private:
  TempDir dir_;
};

// The core library loaded with dlopen, as the app loads it.
class LoadedCore {
 public:
  LoadedCore();
  ~LoadedCore();

  // What setup answered; the text is released with freeString.
  std::string setup(const std::string& address, const std::string& token,
                    const std::filesystem::path& dataDir);
  // Calls setup with raw arguments (null pointers allowed).
  std::string setupRaw(const char* dataDir, const char* address, const char* token);
  // The egress answer; none for a null pointer.
  std::optional<std::string> egressRouting();
  // dlclose; true when the library is gone from the process afterwards.
  bool unload();

 private:
  void* handle_ = nullptr;
};

// Stubs of both services on 127.0.0.1:port; ncore.Core calls carry the token.
class CoreConnection {
 public:
  // gRPC shares connections between channels to one address; `ownConnection` opens a new one.
  CoreConnection(std::uint16_t port, std::string token, bool ownConnection = false);

  // A context with the token (or none when `token` is empty).
  std::unique_ptr<grpc::ClientContext> context() const;
  grpc::Status hello(std::string* message = nullptr) const;

  grpc::Status start(const std::string& config, const std::string& name,
                     ncore::CoreInfoResponse* answer) const;
  grpc::Status stop(ncore::CoreInfoResponse* answer) const;
  grpc::Status restart(const std::string& config, const std::string& name,
                       ncore::CoreInfoResponse* answer) const;
  grpc::Status settings(const std::string& json, ncore::CoreInfoResponse* answer) const;
  grpc::Status urlTest(const std::string& tag, ncommon::Response* answer) const;
  grpc::Status select(const std::string& group, const std::string& outbound,
                      ncommon::Response* answer,
                      std::chrono::milliseconds deadline = std::chrono::seconds(1)) const;
  grpc::Status parse(const std::string& content, ncore::ParseResponse* answer) const;

  ncore::Core::Stub& core() const { return *core_; }
  const std::string& token() const { return token_; }

 private:
  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<ncore::Core::Stub> core_;
  std::unique_ptr<hello::Hello::Stub> hello_;
  std::string token_;
};

// Reads a server stream on its own thread so a test can wait for messages with a time-out.
template <class T>
class StreamReader {
 public:
  using Opener = std::function<std::unique_ptr<grpc::ClientReader<T>>(grpc::ClientContext&)>;

  StreamReader(std::unique_ptr<grpc::ClientContext> context, const Opener& open)
      : context_(std::move(context)) {
    reader_ = open(*context_);
    thread_ = std::thread([this] {
      T message;
      while (reader_->Read(&message)) {
        std::lock_guard lock(mutex_);
        queue_.push_back(message);
        changed_.notify_all();
      }
      const grpc::Status status = reader_->Finish();
      std::lock_guard lock(mutex_);
      status_ = status;
      changed_.notify_all();
    });
  }
  ~StreamReader() {
    cancel();
    thread_.join();
  }

  // The next message, or none when the stream ended or `timeout` passed.
  std::optional<T> next(std::chrono::milliseconds timeout = 5s) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return !queue_.empty() || status_; });
    if (queue_.empty()) return std::nullopt;
    T message = std::move(queue_.front());
    queue_.pop_front();
    return message;
  }
  // The first message from now on that `accept`s.
  std::optional<T> waitFor(const std::function<bool(const T&)>& accept,
                           std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      auto message = next(std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now()));
      if (!message) return std::nullopt;
      if (accept(*message)) return message;
    }
    return std::nullopt;
  }
  // The stream's final status once it ended, or none when it is still open after `timeout`.
  std::optional<grpc::Status> finished(std::chrono::milliseconds timeout = 5s) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return status_.has_value(); });
    return status_;
  }
  void cancel() { context_->TryCancel(); }

 private:
  std::unique_ptr<grpc::ClientContext> context_;
  std::unique_ptr<grpc::ClientReader<T>> reader_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<T> queue_;
  std::optional<grpc::Status> status_;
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
// `count` proxies "node-<i>" on 127.0.0.1 at `ports[i % ports.size()]`, all in a urltest group
// "auto", and a selector "select" over "auto" and every proxy.
std::string manyProxyConfig(const std::vector<std::uint16_t>& ports, int count);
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

/*
 * Gives the core tests throwaway loopback peers, a scenario file, a sample configuration and a few
 * small readers. Each peer opens its listening socket in its constructor, which also fills in the
 * port tests connect to, and closes it in its destructor. The two that run a thread stop and join
 * it first, because the loop still polls that descriptor.
 */
#include "core_test_support.h"

#include "loopback_port.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace vesk::standin_core::testing {

std::uint16_t freePort() { return vesk::testing::freeLoopbackPort(); }

ScenarioFile::ScenarioFile(const std::string& json) {
  const auto file = dir_.path() / "scenario.json";
  // The temporary stream closes at the end of this statement, so the whole text is on disk before
  // the variable names the file.
  std::ofstream(file) << json;
  ::setenv("VESK_CORE_SCENARIO", file.c_str(), 1);
}

// Clears the variable instead of restoring an earlier value, so two of these must not overlap: the
// first to go would unset it for the other.
ScenarioFile::~ScenarioFile() { ::unsetenv("VESK_CORE_SCENARIO"); }

TcpListener::TcpListener() { fd_ = vesk::testing::listenOnLoopback(port_); }

TcpListener::~TcpListener() { ::close(fd_); }

LoopbackServer::LoopbackServer(std::function<void(int fd)> serve) {
  fd_ = vesk::testing::listenOnLoopback(port_);
  thread_ = std::jthread([this, serve = std::move(serve)](std::stop_token stop) {
    while (!stop.stop_requested()) {
      pollfd waiting{fd_, POLLIN, 0};
      // The short wait lets an idle loop notice a stop request within about 50 ms; a blocking
      // accept would hold up the destructor's join.
      if (::poll(&waiting, 1, 50) <= 0) continue;
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      // Runs on the accepting thread: further clients wait in the queue, and the destructor waits
      // too, until `serve` returns. It must leave `client` open, as the loop closes it.
      serve(client);
      ::close(client);
    }
  });
}

LoopbackServer::~LoopbackServer() {
  thread_.request_stop();
  // Joined by hand because the member's own destructor would join only after this body had closed
  // the socket.
  thread_.join();
  ::close(fd_);
}

void LoopbackServer::echo(int fd) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    // MSG_NOSIGNAL makes a send to a departed client fail here instead of raising SIGPIPE, which
    // would end the test process.
    if (got <= 0 || ::send(fd, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL) != got) return;
  }
}

BlackHole::BlackHole() {
  // An accept queue of one, filled at once and never accepted: later handshakes are dropped.
  fd_ = vesk::testing::listenOnLoopback(port_, 0);
  filler_ = connectLoopback(port_);
}

BlackHole::~BlackHole() {
  ::close(filler_);
  ::close(fd_);
}

CountingServer::CountingServer() {
  fd_ = vesk::testing::listenOnLoopback(port_, 4096);
  thread_ = std::jthread([this](std::stop_token stop) {
    while (!stop.stop_requested()) {
      pollfd waiting{fd_, POLLIN, 0};
      if (::poll(&waiting, 1, 20) <= 0) continue;
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      // Counted before the close, so a client that has seen its connection end is already in the
      // total.
      ++accepted_;
      ::close(client);
    }
  });
}

CountingServer::~CountingServer() {
  thread_.request_stop();
  thread_.join();
  ::close(fd_);
}

int connectLoopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Returns whatever arrived by the close, error or deadline, so a partial answer looks like a full
// one. `fd` stays open for the caller.
std::string sendAndRead(int fd, const std::string& request, std::chrono::milliseconds timeout) {
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char buffer[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  return answer;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  // A file that can't be opened gives an empty string, just like an empty file.
  text << file.rdbuf();
  return text.str();
}

std::string twoProxyConfig(std::uint16_t openPort, std::uint16_t closedPort) {
  const nlohmann::json config = {
      {"outbounds",
       {
           {{"type", "selector"}, {"tag", "select"}, {"outbounds", {"auto", kBerlin, "Closed"}}},
           {{"type", "urltest"}, {"tag", "auto"}, {"outbounds", {"Closed", kBerlin}}},
           {{"type", "vless"},
            {"tag", kBerlin},
            {"server", "127.0.0.1"},
            {"server_port", openPort}},
           {{"type", "trojan"},
            {"tag", "Closed"},
            {"server", "127.0.0.1"},
            {"server_port", closedPort}},
       }},
  };
  return config.dump();
}

std::int64_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t size = 0;
  std::int64_t resident = 0;
  statm >> size >> resident;
  // statm counts in pages: 2500 resident pages of 4096 bytes give 10240000. A failed read leaves
  // 0.
  return resident * ::sysconf(_SC_PAGESIZE);
}

}  // namespace vesk::standin_core::testing

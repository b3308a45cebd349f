#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <stop_token>
#include <string>
#include <utility>

namespace vesk::standin_core {

// Owns one file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// An event descriptor that a waiting poll includes, so another thread can wake it at once.
class WakeFd {
 public:
  WakeFd();
  int get() const { return fd_.get(); }
  void wake() const;
  // Takes back the wakes so far; the next poll waits again.
  void drain() const;

 private:
  UniqueFd fd_;
};

// "host:port", "[v6]:port"; the port must be 1 to 65535.
struct HostPort {
  std::string host;
  std::uint16_t port = 0;
};
std::expected<HostPort, std::string> splitHostPort(const std::string& text);

// A text for the current errno.
std::string errnoText();

// A blocking TCP socket connected to host:port, trying each resolved address until `timeout`
// passes or `stop` is requested (which cuts a connect short at once).
std::expected<UniqueFd, std::string> connectTcp(const std::string& host, std::uint16_t port,
                                                std::chrono::milliseconds timeout,
                                                std::stop_token stop = {});

// A listening TCP socket on host:port that no other socket can share (no SO_REUSEPORT).
std::expected<UniqueFd, std::string> listenTcp(const std::string& host, std::uint16_t port);

// Sends all of `size` bytes; false when the peer is gone.
bool sendAll(int fd, const char* data, std::size_t size);

}  // namespace vesk::standin_core

/*
 * Opens TCP connections and listeners over the POSIX socket calls, with descriptors and address
 * lists held by owning types so that early returns release them. Connecting first resolves the
 * name to a list, then tries the addresses in turn under one shared deadline, where a stop request
 * can break off a pending attempt. Socket and lookup failures come back as text in std::expected.
 * An eventfd wrapper lets one thread wake another that sits in poll.
 */
#include "socket_util.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vesk::standin_core {
namespace {

// freeaddrinfo releases the whole linked list, so only its head may be owned; the ai_next entries
// are borrowed from it.
struct AddrInfoDeleter {
  void operator()(addrinfo* info) const { freeaddrinfo(info); }
};
using AddrInfoPtr = std::unique_ptr<addrinfo, AddrInfoDeleter>;

// getaddrinfo reports through its own return code, hence gai_strerror and not errno. AF_UNSPEC
// allows both IPv4 and IPv6 results, and SOCK_STREAM keeps each address from being listed once per
// socket type.
std::expected<AddrInfoPtr, std::string> resolve(const std::string& host, std::uint16_t port,
                                                int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) return std::unexpected("cannot resolve " + host + ": " + gai_strerror(rc));
  return AddrInfoPtr(found);
}

// One non-blocking connect to `address`, waited for up to `timeout`.
std::expected<UniqueFd, std::string> connectOne(const addrinfo& address,
                                                std::chrono::steady_clock::time_point deadline,
                                                const std::stop_token& stop) {
  UniqueFd fd(socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                     address.ai_protocol));
  if (!fd) return std::unexpected(errnoText());
  if (connect(fd.get(), address.ai_addr, address.ai_addrlen) != 0) {
    // A non-blocking connect normally reports EINPROGRESS, meaning the handshake goes on in the
    // background; any other error is final for this address.
    if (errno != EINPROGRESS) return std::unexpected(errnoText());
    // A stop breaks the handshake off, which wakes the poll below.
    const std::stop_callback cut(stop, [&fd] { ::shutdown(fd.get(), SHUT_RDWR); });
    pollfd waiting{.fd = fd.get(), .events = POLLOUT, .revents = 0};
    int ready = 0;
    while (ready == 0) {
      if (stop.stop_requested()) return std::unexpected("cancelled");
      // The remaining time is worked out anew on each pass, so interrupted polls don't extend the
      // deadline. The cast drops fractions: 5.7 ms left becomes 5, and the added 1 makes poll wait
      // 6 ms, not wake early.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::unexpected("connection timed out");
      ready = poll(&waiting, 1, static_cast<int>(left.count()) + 1);
      // A signal is not a failure; zero sends the loop round again to recheck the stop and the
      // deadline.
      if (ready < 0 && errno == EINTR) ready = 0;
    }
    // The shutdown from the stop callback also ends the poll, so this check comes first to report
    // a cancel and not a socket error.
    if (stop.stop_requested()) return std::unexpected("cancelled");
    if (ready < 0) return std::unexpected(errnoText());
    int error = 0;
    socklen_t length = sizeof error;
    // Poll also wakes for a refused or failed handshake; SO_ERROR holds the real outcome, with 0
    // for connected.
    getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0) return std::unexpected(std::strerror(error));
  }
  // Callers get a blocking socket, so the flag needed for the timed connect is taken off again.
  // TCP_NODELAY then sends small writes without waiting to merge them.
  const int flags = fcntl(fd.get(), F_GETFL);
  fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  const int one = 1;
  setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

}  // namespace

// Takes ownership of `fd` after closing the one held, so it must not be passed the descriptor it
// already holds. With the default of -1 it just closes.
void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

WakeFd::WakeFd() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// Adds 1 to the eventfd counter, which makes it readable until drained.
void WakeFd::wake() const {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(fd_.get(), &one, sizeof one);
}

// One read returns the whole counter and sets it to zero, so three wakes need one drain. As the
// descriptor is non-blocking, draining without a wake returns at once.
void WakeFd::drain() const {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t read = ::read(fd_.get(), &count, sizeof count);
}

// Call it straight after the failing call, before anything else can change errno.
std::string errnoText() { return std::strerror(errno); }

// Splits at the last colon, so "[::1]:8080" gives "::1" and 8080. "::1:80" is refused, because an
// unbracketed host may not contain a colon.
std::expected<HostPort, std::string> splitHostPort(const std::string& text) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
    return std::unexpected("\"" + text + "\" is not host:port");
  std::string host = text.substr(0, colon);
  if (host.front() == '[') {
    if (host.back() != ']') return std::unexpected("\"" + text + "\" is not host:port");
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    return std::unexpected("\"" + text + "\" is not host:port");
  }
  unsigned port = 0;
  const char* begin = text.data() + colon + 1;
  const char* end = text.data() + text.size();
  auto [last, ec] = std::from_chars(begin, end, port);
  // `last != end` refuses trailing characters such as "80x", and `ec` catches numbers too large
  // for unsigned. The empty host check is for "[]:80", which passes the bracket test.
  if (ec != std::errc() || last != end || port < 1 || port > 65535 || host.empty())
    return std::unexpected("\"" + text + "\" is not host:port");
  return HostPort{std::move(host), static_cast<std::uint16_t>(port)};
}

std::expected<UniqueFd, std::string> connectTcp(const std::string& host, std::uint16_t port,
                                                std::chrono::milliseconds timeout,
                                                std::stop_token stop) {
  // Taken before the lookup, so time spent resolving counts against the timeout.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto addresses = resolve(host, port, AI_ADDRCONFIG);
  if (!addresses) return std::unexpected(addresses.error());
  std::string failure = "no address";
  for (const addrinfo* a = addresses->get(); a != nullptr; a = a->ai_next) {
    auto fd = connectOne(*a, deadline, stop);
    if (fd) return fd;
    // Only the error of the last address tried is reported.
    failure = fd.error();
  }
  return std::unexpected(failure);
}

std::expected<UniqueFd, std::string> listenTcp(const std::string& host, std::uint16_t port) {
  auto addresses = resolve(host, port, AI_PASSIVE | AI_NUMERICSERV);
  if (!addresses) return std::unexpected(addresses.error());
  // Binds the first resolved address only, unlike connecting, which walks the list.
  const addrinfo& a = **addresses;
  UniqueFd fd(socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC, a.ai_protocol));
  if (!fd) return std::unexpected(errnoText());
  // Rebinding over our own closed connections is fine; sharing a listening port is not.
  const int one = 1;
  setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (bind(fd.get(), a.ai_addr, a.ai_addrlen) != 0 || listen(fd.get(), 64) != 0)
    return std::unexpected(errnoText());
  return fd;
}

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a closed peer into an
// error return where SIGPIPE would otherwise end the process. A size of 0 returns true without a
// send.
bool sendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

}  // namespace vesk::standin_core

#include "instance_socket.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace vesk::plugins::app_links {
namespace {

using namespace std::chrono_literals;

// How long a start waits for an instance that holds the lock but takes no link: one that is
// ending lets go within this time.
constexpr auto kClaimPatience = 10s;
constexpr auto kClaimRetryPause = 20ms;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The runtime folder and the name both files share.
std::string instanceBasePath() {
  auto data = environment("XDG_DATA_HOME");
  if (data.empty()) data = environment("HOME") + "/.local/share";
  auto runtime = environment("XDG_RUNTIME_DIR");
  if (runtime.empty()) runtime = "/tmp";
  const auto key = std::to_string(::getuid()) + ":" + data;
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(key));
  return runtime + "/vesk-vpn-" + hash;
}

std::optional<sockaddr_un> socketAddress() {
  const auto path = instanceSocketPath();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// The locks this process holds (one per data folder; the program claims one, tests several).
// Their descriptors stay open for the process's life, so the system lets go of a lock only when
// the process ends.
std::set<std::string>& heldLocks() {
  static std::set<std::string> held;
  return held;
}
int claimedSocket = -1;

enum class Lock { taken, alreadyHeld, busy, unavailable };

Lock takeLock() {
  const auto path = instanceLockPath();
  if (heldLocks().contains(path)) return Lock::alreadyHeld;
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (descriptor < 0) return Lock::unavailable;
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    ::close(descriptor);
    return Lock::busy;
  }
  heldLocks().insert(path);
  return Lock::taken;
}

// Binds and listens on the instance's socket; a file left there by an instance that ended is
// replaced (only the lock's holder gets here).
int bindInstanceSocket() {
  const auto address = socketAddress();
  if (!address) return -1;
  ::unlink(address->sun_path);
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return -1;
  // Other users may not hand this user's app a link (nothing is accepted before it listens).
  if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::chmod(address->sun_path, 0600) != 0 || ::listen(descriptor, SOMAXCONN) != 0) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

}  // namespace

std::string instanceSocketPath() { return instanceBasePath() + ".sock"; }
std::string instanceLockPath() { return instanceBasePath() + ".lock"; }

bool forwardToRunningInstance(const std::string& link) {
  const auto address = socketAddress();
  if (!address) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
  for (std::size_t at = 0; sent && at < link.size();) {
    const auto written = ::send(fd, link.data() + at, link.size() - at, MSG_NOSIGNAL);
    if (written <= 0)
      sent = false;
    else
      at += static_cast<std::size_t>(written);
  }
  ::close(fd);
  return sent;
}

InstanceClaim claimInstance(const std::string& link) {
  const auto giveUp = std::chrono::steady_clock::now() + kClaimPatience;
  while (true) {
    if (forwardToRunningInstance(link)) return InstanceClaim::handedOver;
    switch (takeLock()) {
      case Lock::taken:
        claimedSocket = bindInstanceSocket();
        return InstanceClaim::first;
      case Lock::alreadyHeld:
      // No runtime folder to lock in: the app goes on, as one instance as far as it can tell.
      case Lock::unavailable:
        return InstanceClaim::first;
      case Lock::busy:
        break;
    }
    // The holder is between its lock and its socket, or ending: a moment later it answers or
    // lets go.
    if (std::chrono::steady_clock::now() >= giveUp) return InstanceClaim::busy;
    std::this_thread::sleep_for(kClaimRetryPause);
  }
}

int takeClaimedSocket() { return std::exchange(claimedSocket, -1); }

}  // namespace vesk::plugins::app_links

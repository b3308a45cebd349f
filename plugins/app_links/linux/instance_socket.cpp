#include "instance_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace vesk::plugins::app_links {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string instanceSocketPath() {
  auto data = environment("XDG_DATA_HOME");
  if (data.empty()) data = environment("HOME") + "/.local/share";
  auto runtime = environment("XDG_RUNTIME_DIR");
  if (runtime.empty()) runtime = "/tmp";
  const auto key = std::to_string(::getuid()) + ":" + data;
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(key));
  return runtime + "/vesk-vpn-" + hash + ".sock";
}

bool forwardToRunningInstance(const std::string& link) {
  const auto path = instanceSocketPath();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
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

}  // namespace vesk::plugins::app_links

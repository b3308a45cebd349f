// A process in a network namespace of its own: an egress adapter (one end of a veth pair) with
// the default route, whose IPv4 and IPv6 forwarding it switches while it asks the core library's
// veskEgressRouting after each step. Prints one answer per line; exits 77 when it may not make a
// namespace or the adapter here, 0 otherwise.
#include <dlfcn.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "vesk_core.h"

namespace {

constexpr int kSkip = 77;

bool writeFlag(const std::string& path, const char* value) {
  std::ofstream file(path);
  file << value;
  return static_cast<bool>(file.flush());
}

}  // namespace

int main() {
  if (::unshare(CLONE_NEWNET) != 0) {
    std::perror("unshare");
    return kSkip;
  }
  const char* setUp =
      "ip link add vesk-egress type veth peer name vesk-peer && "
      "ip addr add 10.77.0.2/24 dev vesk-egress && ip link set vesk-egress up && "
      "ip link set vesk-peer up && ip route add default via 10.77.0.1 dev vesk-egress";
  if (std::system(setUp) != 0) return kSkip;
  ::unsetenv("VESK_CORE_SCENARIO");
  void* library = dlopen(VESK_BIN_DIR "/libvesk-core.so", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  auto egress = reinterpret_cast<VeskCoreEgressRouting>(dlsym(library, "veskEgressRouting"));
  auto release = reinterpret_cast<VeskCoreFreeString>(dlsym(library, "freeString"));
  auto ask = [&] {
    char* answer = egress();
    std::printf("%s\n", answer != nullptr ? answer : "null");
    release(answer);
  };
  const std::string v4 = "/proc/sys/net/ipv4/conf/vesk-egress/forwarding";
  const std::string v6 = "/proc/sys/net/ipv6/conf/vesk-egress/forwarding";
  ask();
  if (!writeFlag(v4, "1")) return 2;
  ask();
  if (!writeFlag(v6, "1")) return 2;
  ask();
  if (!writeFlag(v4, "0") || !writeFlag(v6, "0")) return 2;
  ask();
  // Without a default route there is no egress adapter.
  if (std::system("ip route del default") != 0) return 2;
  ask();
  return 0;
}

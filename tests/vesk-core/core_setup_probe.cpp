// A second process that tries to set the core up on an address: prints what setup answered and
// exits 0 when it listened, 1 otherwise.
#include <dlfcn.h>

#include <cstdio>

#include "vesk_core.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <listen address> <data folder>\n", argv[0]);
    return 2;
  }
  void* library = dlopen(VESK_BIN_DIR "/libvesk-core.so", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  auto setupFn = reinterpret_cast<VeskCoreSetup>(dlsym(library, "setup"));
  auto freeFn = reinterpret_cast<VeskCoreFreeString>(dlsym(library, "freeString"));
  char* answer = setupFn(argv[2], argv[2], argv[2], 3, argv[1], "probe-token", 0, false);
  const bool listening = answer[0] == '\0';
  std::printf("%s\n", answer);
  freeFn(answer);
  return listening ? 0 : 1;
}

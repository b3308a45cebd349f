/*
 * Loads the core library at run time and calls its C functions by name, turning returned C strings
 * into std::string. The functions are looked up through the handle on each call, so setup and
 * egress calls belong before the unload.
 */
#include "loaded_core.h"

#include <dlfcn.h>

#include <stdexcept>

#include "vesk_core.h"

namespace vesk::standin_core::testing {
namespace {

template <class F>
F symbol(void* handle, const char* name) {
  void* found = ::dlsym(handle, name);
  if (found == nullptr) throw std::runtime_error(std::string("no symbol ") + name);
  return reinterpret_cast<F>(found);
}

}  // namespace

LoadedCore::LoadedCore() {
  // RTLD_NOW makes unresolved symbols fail here and not at a later call; RTLD_LOCAL keeps the
  // library's names out of the global scope.
  handle_ = ::dlopen(VESK_BIN_DIR "/libvesk-core.so", RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error(::dlerror());
}

LoadedCore::~LoadedCore() { unload(); }

std::string LoadedCore::setup(const std::string& address, const std::string& token,
                              const std::filesystem::path& dataDir) {
  return setupRaw(dataDir.c_str(), address.c_str(), token.c_str());
}

std::string LoadedCore::setupRaw(const char* dataDir, const char* address, const char* token) {
  // Both functions are looked up before the call, so a missing one throws before there is a string
  // to release.
  auto setupFn = symbol<VeskCoreSetup>(handle_, "setup");
  auto freeFn = symbol<VeskCoreFreeString>(handle_, "freeString");
  char* answer = setupFn(dataDir, dataDir, "/tmp", 3, address, token, 0, false);
  // The text is copied before the library frees its buffer; a null answer becomes "(null)".
  std::string text = answer != nullptr ? answer : "(null)";
  freeFn(answer);
  return text;
}

std::optional<std::string> LoadedCore::egressRouting() {
  auto egressFn = symbol<VeskCoreEgressRouting>(handle_, "veskEgressRouting");
  auto freeFn = symbol<VeskCoreFreeString>(handle_, "freeString");
  char* answer = egressFn();
  if (answer == nullptr) return std::nullopt;
  std::string text = answer;
  freeFn(answer);
  return text;
}

bool LoadedCore::unload() {
  if (handle_ == nullptr) return true;
  ::dlclose(handle_);
  handle_ = nullptr;
  // RTLD_NOLOAD loads nothing and gives a handle only if the library is still resident. That
  // handle adds a reference, so it is closed too.
  void* still = ::dlopen(VESK_BIN_DIR "/libvesk-core.so", RTLD_NOW | RTLD_NOLOAD);
  if (still == nullptr) return true;
  ::dlclose(still);
  return false;
}

}  // namespace vesk::standin_core::testing

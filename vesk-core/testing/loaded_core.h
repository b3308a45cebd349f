#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vesk::standin_core::testing {

// The core library from the build's bin folder, loaded with dlopen as the app loads it.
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

}  // namespace vesk::standin_core::testing

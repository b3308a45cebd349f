#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include <QString>

class QLibrary;

namespace vesk::core {

// The core library could not be opened, or lacks an export the app needs.
class CoreLibraryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file name of the core library on this platform.
QString coreLibraryFileName();

// Opens the core library: the bare file name, or "nimbrel-core/<file name>" while the environment
// has VESK_TEST_MODE, resolved against the program's folder (never the current directory).
// Throws CoreLibraryError.
std::shared_ptr<QLibrary> openCoreLibrary();

// Tests look the library up in `folder` instead of the program's folder; an empty text goes back
// to the program's folder.
void setCoreLibraryFolder(const QString& folder);

// The `setup` export of the opened library, looked up on its first call and kept.
class CoreNativeBindings {
 public:
  explicit CoreNativeBindings(std::shared_ptr<QLibrary> library);
  ~CoreNativeBindings();

  // Calls `setup` synchronously; "" when the core listens, else the core's error text. Throws
  // CoreLibraryError when the export is missing.
  std::string setup(const std::string& supportDir, const std::string& dataDir,
                    const std::string& tempDir, int mode, const std::string& listenAddress,
                    const std::string& token, std::int64_t reserved, bool debug);

  // Whether a `setup` of this library (so of this process) once listened on `listenAddress`:
  // only such a core is the app's own.
  bool hasSetUp(const std::string& listenAddress) const {
    return setUpAddresses_.contains(listenAddress);
  }

 private:
  using SetupFn = char* (*)(const char*, const char*, const char*, int, const char*, const char*,
                            std::int64_t, bool);
  using FreeStringFn = void (*)(char*);

  std::shared_ptr<QLibrary> library_;
  SetupFn setup_ = nullptr;
  std::set<std::string> setUpAddresses_;
};

// The bindings of the process-wide core library, opened on first use and never closed.
CoreNativeBindings& coreNativeBindings();

// Tests unload the library between cases that each set up their own core in one process.
void releaseCoreLibraryForTests();

// The set-up token of this run: 100 characters from a-z, A-Z and 0-9, made once per process from
// the secure random source. Never stored, logged or shown.
const std::string& coreSetupToken();

}  // namespace vesk::core

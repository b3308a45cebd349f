/*
 * Finds, loads and calls the native core library, and makes the random set-up token of the
 * process. coreNativeBindings opens the library on first use and keeps it in one process-wide
 * holder, so later calls share the resolved `setup` pointer and the record of addresses already
 * set up. A folder override matters only if it is set before that first opening, or before the
 * next one after a release.
 */
#include "core/native/core_library.h"

#include <mutex>
#include <optional>
#include <stdexcept>

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include "logging/logger.h"
#include "secure_store/secure_random.h"

namespace vesk::core {
namespace {

QString& libraryFolderOverride() {
  static QString folder;
  return folder;
}

// The bindings hold the library as well. The separate reference here lets the release function
// unload the library after the bindings are gone.
struct LoadedCore {
  std::shared_ptr<QLibrary> library;
  std::unique_ptr<CoreNativeBindings> bindings;
};

LoadedCore& loadedCore() {
  static LoadedCore loaded;
  return loaded;
}

std::string makeToken() {
  static constexpr char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // The alphabet's length without its closing zero. 256 % 62 is 8, so the limit below is 248, four
  // full rounds of the alphabet: byte 61 gives '9', byte 62 gives 'a' again, and byte 250 is
  // skipped.
  constexpr unsigned kAlphabetSize = 62;
  // Bytes from 248 up are dropped so that every character has the same weight.
  constexpr unsigned kAcceptBelow = 256 - 256 % kAlphabetSize;
  std::string token;
  token.reserve(100);
  while (token.size() < 100) {
    // On average 124 of 128 bytes pass the limit, so one draw is usually enough; the outer loop
    // draws again when too many were skipped.
    const auto bytes = foundation::secureRandomBytes(128);
    // Without random bytes there is no token to protect the core with: set-up fails.
    if (!bytes) throw std::runtime_error("no set-up token: " + bytes.error().reason);
    for (const char raw : *bytes) {
      const auto value = static_cast<unsigned char>(raw);
      if (value >= kAcceptBelow) continue;
      token += kAlphabet[value % kAlphabetSize];
      if (token.size() == 100) break;
    }
  }
  return token;
}

}  // namespace

QString coreLibraryFileName() {
#if defined(Q_OS_WIN)
  return QStringLiteral("vesk-core.dll");
#else
  return QStringLiteral("libvesk-core.so");
#endif
}

void setCoreLibraryFolder(const QString& folder) { libraryFolderOverride() = folder; }

std::shared_ptr<QLibrary> openCoreLibrary() {
  // Being set is enough for the test path, even with an empty value. The native separators serve
  // the log line and are turned back before the path is joined below.
  const QString relative =
      qEnvironmentVariableIsSet("VESK_TEST_MODE")
          ? QDir::toNativeSeparators(QStringLiteral("nimbrel-core/") + coreLibraryFileName())
          : coreLibraryFileName();
  foundation::namedLogger("NimbrelCoreFFI")
      .debug("nimbrel-core native libs path: \"" + relative.toStdString() + "\"");
  const QString folder = libraryFolderOverride().isEmpty() ? QCoreApplication::applicationDirPath()
                                                           : libraryFolderOverride();
  auto library =
      std::make_shared<QLibrary>(QDir(folder).filePath(QDir::fromNativeSeparators(relative)));
  if (!library->load()) throw CoreLibraryError(library->errorString().toStdString());
  return library;
}

CoreNativeBindings::CoreNativeBindings(std::shared_ptr<QLibrary> library)
    : library_(std::move(library)) {}

CoreNativeBindings::~CoreNativeBindings() = default;

std::string CoreNativeBindings::setup(const std::string& supportDir, const std::string& dataDir,
                                      const std::string& tempDir, int mode,
                                      const std::string& listenAddress, const std::string& token,
                                      std::int64_t reserved, bool debug) {
  // A failed lookup leaves setup_ null, so the next call looks the export up again instead of
  // calling through a bad pointer.
  if (setup_ == nullptr) {
    setup_ = reinterpret_cast<SetupFn>(library_->resolve("setup"));
    if (setup_ == nullptr)
      throw CoreLibraryError("Failed to lookup symbol 'setup' in " +
                             library_->fileName().toStdString());
  }
  char* answer = setup_(supportDir.c_str(), dataDir.c_str(), tempDir.c_str(), mode,
                        listenAddress.c_str(), token.c_str(), reserved, debug);
  // A missing answer is no success: only an empty text says the core listens.
  if (answer == nullptr) return "the core's setup gave no answer";
  // The text is copied before the release below, because `answer` must not be read once the
  // library has taken it back.
  std::string text(answer);
  // The text belongs to the library; without its own release function it stays allocated.
  if (auto release = reinterpret_cast<FreeStringFn>(library_->resolve("freeString")))
    release(answer);
  // Filled on success alone, so hasSetUp stays false for an address whose set-up failed. The set
  // lives as long as these bindings.
  if (text.empty()) setUpAddresses_.insert(listenAddress);
  return text;
}

CoreNativeBindings& coreNativeBindings() {
  auto& loaded = loadedCore();
  if (!loaded.bindings) {
    // The library is opened before the holder is touched. If opening throws, the holder stays
    // empty and the next call tries again.
    auto library = openCoreLibrary();
    loaded.library = library;
    loaded.bindings = std::make_unique<CoreNativeBindings>(std::move(library));
  }
  return *loaded.bindings;
}

void releaseCoreLibraryForTests() {
  auto& loaded = loadedCore();
  // The bindings go first, since they hold a function pointer into the library that would dangle
  // after the unload. The next coreNativeBindings call then starts afresh, with no remembered
  // addresses; the set-up token stays the same.
  loaded.bindings.reset();
  if (loaded.library) loaded.library->unload();
  loaded.library.reset();
}

const std::string& coreSetupToken() {
  // A static local is initialised once, even with several threads calling. If makeToken throws, it
  // stays uninitialised and the next call tries again.
  static const std::string token = makeToken();
  return token;
}

}  // namespace vesk::core

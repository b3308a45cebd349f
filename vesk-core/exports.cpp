/*
 * Carries calls from C into the single CoreHost and gives texts back as C strings. Ownership of
 * each returned text passes to the caller, who hands it back to freeString; exceptions derived
 * from std::exception become an error text or a null pointer.
 */
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "core_host.h"
#include "vesk_core.h"

namespace {

char* copyText(const std::string& text) {
  // Allocated with malloc because freeString uses free; the extra byte holds the terminator. The
  // result is null when memory runs out.
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

extern "C" char* setup(const char* supportDir, const char* dataDir, const char* tempDir, int mode,
                       const char* listenAddress, const char* token, int64_t reserved, bool debug) {
  // Checked before the host sees any of the pointers.
  if (supportDir == nullptr || dataDir == nullptr || tempDir == nullptr ||
      listenAddress == nullptr || token == nullptr)
    return copyText("setup: a text argument is missing");
  // No exception may cross the C boundary.
  try {
    return copyText(vesk::standin_core::CoreHost::instance().setup({
        .supportDir = supportDir,
        .dataDir = dataDir,
        .tempDir = tempDir,
        .mode = mode,
        .listenAddress = listenAddress,
        .token = token,
        .reserved = reserved,
        .debug = debug,
    }));
  } catch (const std::exception& error) {
    return copyText(std::string("setup failed: ") + error.what());
  }
}

extern "C" char* veskEgressRouting(void) {
  try {
    const auto answer = vesk::standin_core::CoreHost::instance().egressRouting();
    return answer ? copyText(*answer) : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

extern "C" void freeString(char* text) { std::free(text); }

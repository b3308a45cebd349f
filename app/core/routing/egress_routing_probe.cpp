/*
 * Calls an export of the core library and turns its text into an egress adapter through
 * parseEgressAdapter(). The first probe binds the exports in bindEgressRouting(), which leaves
 * behind either the bound pointers or a lasting off mark, so the library is opened at most once.
 * Each text the library returns is held by a LibraryText until the probe returns, whichever way it
 * ends. Failures are logged and come out as an empty result.
 */
#include "core/routing/egress_routing_probe.h"

#include <cstring>
#include <exception>
#include <string>

#include <QLibrary>

#include "async/error_text.h"
#include "core/native/core_library.h"
#include "providers/providers.h"

namespace vesk::core {
namespace {

// An answer is one small object; anything longer is not read.
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

// Releases the library's text when it goes out of scope, whatever happened to it meanwhile.
class LibraryText {
 public:
  LibraryText(char* text, void (*release)(char*)) : text_(text), release_(release) {}
  ~LibraryText() {
    if (text_ != nullptr) release_(text_);
  }
  // A copy would release the same text a second time.
  LibraryText(const LibraryText&) = delete;
  LibraryText& operator=(const LibraryText&) = delete;
  const char* get() const { return text_; }

 private:
  char* text_;
  void (*release_)(char*);
};

}  // namespace

// An empty std::function tests as false, so the default argument ends up as openCoreLibrary.
EgressRoutingProbe::EgressRoutingProbe(OpenLibrary openLibrary)
    : openLibrary_(openLibrary ? std::move(openLibrary) : OpenLibrary(openCoreLibrary)) {}

// Lets go of this probe's hold on the library; it stays loaded while anything else holds it.
EgressRoutingProbe::~EgressRoutingProbe() {
  // Set only after a complete binding, so a library already unloaded by a failed one is not
  // unloaded again.
  if (library_) library_->unload();
}

// The pointer refers into exports_ and is valid only as long as this probe.
const EgressRoutingProbe::Exports* EgressRoutingProbe::bindEgressRouting() {
  if (off_) return nullptr;
  if (exports_) return &*exports_;
  try {
    auto library = openLibrary_();
    if (!library) throw CoreLibraryError("no core library");
    // resolve() gives untyped function pointers, so nothing checks these signatures: they must
    // match what the library exports.
    Exports bound{
        .egressRouting = reinterpret_cast<char* (*)()>(library->resolve("veskEgressRouting")),
        .freeString = reinterpret_cast<void (*)(char*)>(library->resolve("freeString"))};
    // Both are required, since a text that cannot be released must not be asked for.
    if (bound.egressRouting == nullptr || bound.freeString == nullptr) {
      library->unload();
      logger_.info(
          "egress routing: this core has no veskEgressRouting export; the IP routing check is off");
      off_ = true;
      return nullptr;
    }
    // The function pointers hold only while the library is loaded, so it is kept alongside them.
    library_ = std::move(library);
    exports_ = bound;
    return &*exports_;
  } catch (...) {
    logger_.info("egress routing: core library unavailable; the IP routing check is off",
                 foundation::errorText(std::current_exception()));
    off_ = true;
    return nullptr;
  }
}

std::optional<EgressAdapter> EgressRoutingProbe::probeEgressRouting() {
  const Exports* exports = bindEgressRouting();
  if (exports == nullptr) return std::nullopt;
  const LibraryText answer(exports->egressRouting(), exports->freeString);
  if (answer.get() == nullptr) return std::nullopt;
  // Looks at 65537 bytes at most: one past the limit tells a text that is too long from one of
  // exactly 65536.
  const std::size_t length = ::strnlen(answer.get(), kMaxAnswerBytes + 1);
  if (length > kMaxAnswerBytes) {
    logger_.warning("egress routing: unreadable answer from the core",
                    "the answer is longer than " + std::to_string(kMaxAnswerBytes) + " bytes");
    return std::nullopt;
  }
  // The view points into the library's text; the parsed adapter has its own copy of the alias, so
  // it outlives the release.
  const auto adapter = parseEgressAdapter(std::string_view(answer.get(), length));
  if (!adapter) {
    logger_.warning("egress routing: unreadable answer from the core", adapter.error().error);
    return std::nullopt;
  }
  return *adapter;
}

foundation::Provider<std::shared_ptr<EgressRoutingProbe>> egressRoutingProbeProvider(
    "egressRoutingProbeProvider",
    [](foundation::Ref&) { return std::make_shared<EgressRoutingProbe>(); });

}  // namespace vesk::core

#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/routing/egress_adapter.h"
#include "logging/logger.h"
#include "providers/providers_fwd.h"

class QLibrary;

namespace vesk::core {

// Asks the core library which adapter carries the tunnel's traffic and whether it forwards, through
// its exports "veskEgressRouting" and "freeString". A library without them, or no library at all,
// turns the probe off for the rest of the run.
class EgressRoutingProbe {
 public:
  using OpenLibrary = std::function<std::shared_ptr<QLibrary>()>;

  // `openLibrary` gives the core library (it may throw); the core library binding's by default.
  explicit EgressRoutingProbe(OpenLibrary openLibrary = {});
  ~EgressRoutingProbe();
  EgressRoutingProbe(const EgressRoutingProbe&) = delete;
  EgressRoutingProbe& operator=(const EgressRoutingProbe&) = delete;

  // The egress adapter, or none: probe off, no answer, or an answer that is no checked adapter.
  // Every answer the library gives is released with its "freeString", once.
  std::optional<EgressAdapter> probeEgressRouting();

  bool off() const { return off_; }

 private:
  struct Exports {
    char* (*egressRouting)() = nullptr;
    void (*freeString)(char*) = nullptr;
  };
  // The bound exports, binding them on the first call; none once the probe is off.
  const Exports* bindEgressRouting();

  OpenLibrary openLibrary_;
  std::shared_ptr<QLibrary> library_;
  std::optional<Exports> exports_;
  bool off_ = false;
  foundation::Logger logger_ = foundation::loggerFor<EgressRoutingProbe>();
};

extern foundation::Provider<std::shared_ptr<EgressRoutingProbe>> egressRoutingProbeProvider;

}  // namespace vesk::core

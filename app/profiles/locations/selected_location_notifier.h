#pragma once

#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "logging/logger.h"
#include "profiles/locations/selected_location.h"
#include "providers/providers.h"

namespace vesk::profiles {

// The chosen location: read once from the preference, kept in step with the location in use and
// with picks; a pick made while disconnected is sent to the core each time the connection comes
// up, until it went through or was refused five times.
class SelectedLocationNotifier : public foundation::Notifier<std::optional<SelectedLocation>>,
                                 public std::enable_shared_from_this<SelectedLocationNotifier> {
 public:
  std::optional<SelectedLocation> build() override;

  // Takes and stores a named location that differs from the current one.
  QCoro::Task<void> selectLocation(std::string label, std::string countryCode, ExitMode mode);
  // A pick while disconnected: the location now, the instruction for the core at the next
  // connect.
  QCoro::Task<void> savePendingChoice(std::string countryCode, std::string label,
                                      std::string groupTag, ExitMode mode, std::string outboundTag);
  // Up to 5 tries 400 ms apart, then the pending pick is removed. A select call that fails
  // outright ends it at once and keeps the pick for the next connect (thrown).
  QCoro::Task<void> applyPendingChoice();

 private:
  foundation::Logger logger_ = foundation::loggerFor<SelectedLocationNotifier>();
};

extern foundation::NotifierProvider<SelectedLocationNotifier> selectedLocationNotifierProvider;

}  // namespace vesk::profiles

#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <QDateTime>

#include "providers/providers_fwd.h"
#include "updates/app_update/signed_update_offer.h"

namespace vesk::updates {

// What the app update is made of; tests put their stand-ins and short waits here.
struct AppUpdateSettings {
  // The content host: https, no trailing slash.
  std::string contentHost;
  TrustedUpdateKeys keys;
  // The first check after connecting waits `firstDelayBase` plus a random whole number of seconds
  // up to `firstDelaySpread`.
  std::chrono::seconds firstDelayBase{120};
  std::chrono::seconds firstDelaySpread{180};
  // A clean-up of the updates folder that left files tries once more after this.
  std::chrono::milliseconds cleanUpRetry{std::chrono::seconds(60)};
  // How long the install waits for the disconnect, and the start after it for the connection.
  std::chrono::milliseconds disconnectLimit{std::chrono::seconds(5)};
  std::chrono::milliseconds reconnectLimit{std::chrono::seconds(30)};
  std::function<QDateTime()> clock;
};

extern foundation::Provider<AppUpdateSettings> appUpdateSettingsProvider;

}  // namespace vesk::updates

#pragma once

#include <cstdint>
#include <string>

#include <QString>

#include "i18n/app_texts.h"

namespace vesk::ui {

// How the latency of the active location is shown.
struct LatencyPresentation {
  QString text;
  QString accessibleLabel;
  QString colorRole;  // a palette role
  bool operator==(const LatencyPresentation&) const = default;
};
LatencyPresentation presentLatency(int latency, const i18n::AppTexts& texts);

// A byte count in the largest binary unit in which it is at least 1, with at most two decimals
// ("1023 B", "1.5 KiB"), in the en_US number style whatever the UI language.
QString formatDataAmount(std::uint64_t bytes);
// The same for bytes per second, followed by "/s".
QString formatDataRate(std::uint64_t bytesPerSecond);

}  // namespace vesk::ui

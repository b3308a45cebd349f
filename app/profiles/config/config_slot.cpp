/*
 * Turns optional text into a slot or tier through one shared test, so both follow the same rule: "
 * Standby " gives standby, while "stand-by", empty text and nullopt give primary.
 */
#include "profiles/config/config_slot.h"

#include <QString>

namespace vesk::profiles {
namespace {

bool saysStandby(const std::optional<std::string>& text) {
  return text && QString::fromStdString(*text).trimmed().toLower() == QStringLiteral("standby");
}

}  // namespace

ConfigSlot configSlotFromText(const std::optional<std::string>& text) {
  return saysStandby(text) ? ConfigSlot::standby : ConfigSlot::primary;
}

HubTier hubTierFromText(const std::optional<std::string>& text) {
  return saysStandby(text) ? HubTier::standby : HubTier::primary;
}

}  // namespace vesk::profiles

/*
 * Describes the core's state as one of four record types held in a variant, where a stopped state
 * can also say why. The types share a record name and differ by variant name, and each lists its
 * fields in kFields. CoreStopped comes first in the variant, so a default-made status is stopped.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "records/record.h"

namespace vesk::core {

VESK_ENUM(CoreAlert, emptyConfiguration, startCommandServer, createService, startService,
          alreadyStarted, startFailed, requestNotificationPermission, requestVPNPermission)

struct CoreStopped {
  std::optional<CoreAlert> alert;
  std::optional<std::string> message;
  // Compares alert and message too, so two stops with different messages are unequal.
  bool operator==(const CoreStopped&) const = default;
  static constexpr std::string_view kRecordName = "CoreStatus";
  static constexpr std::string_view kVariantName = "stopped";
  static constexpr auto kFields = std::tuple{foundation::field("alert", &CoreStopped::alert),
                                             foundation::field("message", &CoreStopped::message)};
};

// For states without data: two values of one such type are equal.
#define VESK_CORE_STATUS_VARIANT(Type, variant)                   \
  struct Type {                                                   \
    bool operator==(const Type&) const = default;                 \
    static constexpr std::string_view kRecordName = "CoreStatus"; \
    static constexpr std::string_view kVariantName = variant;     \
    static constexpr auto kFields = std::tuple{};                 \
  };
VESK_CORE_STATUS_VARIANT(CoreStarting, "starting")
VESK_CORE_STATUS_VARIANT(CoreStarted, "started")
VESK_CORE_STATUS_VARIANT(CoreStopping, "stopping")
#undef VESK_CORE_STATUS_VARIANT

// The core's state as the app follows it.
using CoreStatus = std::variant<CoreStopped, CoreStarting, CoreStarted, CoreStopping>;

// A stopped status with neither alert nor message.
inline bool isPlainStopped(const CoreStatus& status) {
  // Null for the other three states, so they give false. A message that is present but empty still
  // makes the stop not plain.
  const auto* stopped = std::get_if<CoreStopped>(&status);
  return stopped != nullptr && !stopped->alert && !stopped->message;
}

}  // namespace vesk::core

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "records/enum_names.h"
#include "records/record.h"

namespace vesk::updates {

// What the installer passes to the program it starts again: "--updated" and "--reconnect", each
// an exact argument of the launch.
struct UpdateLaunchFlags {
  bool updated = false;
  bool reconnect = false;

  static UpdateLaunchFlags of(const std::vector<std::string>& launchArgs);

  bool operator==(const UpdateLaunchFlags&) const = default;
  static constexpr std::string_view kRecordName = "UpdateLaunchFlags";
  static constexpr auto kFields =
      std::tuple{foundation::field("updated", &UpdateLaunchFlags::updated),
                 foundation::field("reconnect", &UpdateLaunchFlags::reconnect)};
};

VESK_ENUM(UpdateAttemptOutcome, none, installed, notInstalled)

// What a start after an install has to report: with a stored attempt, whether the running build
// reached it; without one, installed only when the installer said "--updated".
UpdateAttemptOutcome updateAttemptOutcome(const UpdateLaunchFlags& flags,
                                          std::optional<std::int64_t> attemptBuild,
                                          std::int64_t runningBuild);

}  // namespace vesk::updates

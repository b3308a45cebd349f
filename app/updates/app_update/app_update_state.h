#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <variant>

#include "records/enum_names.h"
#include "records/record.h"
#include "updates/app_update/app_update_manifest.h"

namespace vesk::updates {

// The step at which an install stopped.
VESK_ENUM(UpdateFailure, download, damaged, launch)

// The installer is being downloaded: the bytes so far and the manifest's installer size.
struct UpdateDownloading {
  std::int64_t received = 0;
  std::int64_t total = 0;
  bool operator==(const UpdateDownloading&) const = default;
  static constexpr std::string_view kRecordName = "AppUpdatePhase";
  static constexpr std::string_view kVariantName = "downloading";
  static constexpr auto kFields =
      std::tuple{foundation::field("received", &UpdateDownloading::received),
                 foundation::field("total", &UpdateDownloading::total)};
};
// The downloaded file is being checked.
struct UpdateVerifying {
  bool operator==(const UpdateVerifying&) const = default;
  static constexpr std::string_view kRecordName = "AppUpdatePhase";
  static constexpr std::string_view kVariantName = "verifying";
  static constexpr auto kFields = std::tuple{};
};
// The check passed: the app disconnects, starts the installer and quits.
struct UpdateInstalling {
  bool operator==(const UpdateInstalling&) const = default;
  static constexpr std::string_view kRecordName = "AppUpdatePhase";
  static constexpr std::string_view kVariantName = "installing";
  static constexpr auto kFields = std::tuple{};
};
// The flow stopped at `kind`; the app keeps running.
struct UpdateFailed {
  UpdateFailure kind = UpdateFailure::download;
  bool operator==(const UpdateFailed&) const = default;
  static constexpr std::string_view kRecordName = "AppUpdatePhase";
  static constexpr std::string_view kVariantName = "failed";
  static constexpr auto kFields = std::tuple{foundation::field("kind", &UpdateFailed::kind)};
};
using AppUpdatePhase =
    std::variant<UpdateDownloading, UpdateVerifying, UpdateInstalling, UpdateFailed>;

// Downloading, verifying and installing: an install is under way.
bool isBusyPhase(const std::optional<AppUpdatePhase>& phase);

// What the update dialog and the about screen's row show: the update on offer, whether a manual
// check runs, and how far an install has come (none when none runs).
struct AppUpdateState {
  std::optional<AppUpdateManifest> offer;
  bool checking = false;
  std::optional<AppUpdatePhase> phase;

  bool operator==(const AppUpdateState&) const = default;
  static constexpr std::string_view kRecordName = "AppUpdateState";
  static constexpr auto kFields =
      std::tuple{foundation::field("offer", &AppUpdateState::offer),
                 foundation::field("checking", &AppUpdateState::checking),
                 foundation::field("phase", &AppUpdateState::phase)};
};

}  // namespace vesk::updates

#pragma once

#include <cstdint>
#include <optional>

#include <QDateTime>

#include "updates/app_update/app_update_manifest.h"

namespace vesk::updates {

// What the prompt rule remembers: the last prompt (stored), the build prompted in this run of the
// app, and the build the user chose to skip (stored).
struct PromptBookkeeping {
  std::optional<QDateTime> promptedAt;
  std::optional<std::int64_t> promptedBuild;
  std::optional<std::int64_t> promptedBuildThisRun;
  std::optional<std::int64_t> skippedBuild;
};

// Whether a scheduled check prompts for `offer` now. An ordinary offer: never when its build was
// skipped, not again within 24 hours of its last prompt. An important one: once per run of the
// app, skipped or not.
bool shouldPromptForOffer(const AppUpdateManifest& offer, const QDateTime& now,
                          const PromptBookkeeping& bookkeeping);

}  // namespace vesk::updates

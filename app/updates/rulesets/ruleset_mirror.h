#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include "logging/logger.h"
#include "updates/bounded_fetch.h"
#include "updates/rulesets/ruleset_store.h"

namespace vesk::updates {

// The most a mirror's MANIFEST, one file and a whole set may weigh.
inline constexpr std::int64_t kMirrorManifestCap = 65536;
inline constexpr std::int64_t kMirrorFileCap = 1572864;
inline constexpr std::int64_t kMirrorSetCap = 2097152;

// What the mirror's set calls for.
struct MirrorFetch {
  std::vector<RulesetManifestFile> files;  // in the manifest's order
  bool operator==(const MirrorFetch&) const = default;
};
struct MirrorRefused {
  std::string reason;
  bool operator==(const MirrorRefused&) const = default;
};
struct MirrorSkip {
  std::string reason;  // "rejected before" or "nothing newer"
  bool operator==(const MirrorSkip&) const = default;
};
using RulesetMirrorPlan = std::variant<MirrorFetch, MirrorRefused, MirrorSkip>;

// One mirror check: the store, the fetch bound to the check's client and cancellation token,
// the content host's base address (https, no trailing slash) and the clock.
struct RulesetMirror {
  RulesetStore store;
  FetchBytes fetch;
  std::string baseUrl;
  std::function<QDateTime()> clock;
};

// At most once a day: the mirror's MANIFEST, then the files that changed, checked and installed.
// The delay until the next check, or why the check failed (a store operation or the install).
QCoro::Task<std::expected<std::chrono::milliseconds, std::string>> checkRulesetMirror(
    RulesetMirror mirror);

RulesetMirrorPlan planMirrorUpdate(const RulesetManifest& mirror, const RulesetManifest& installed,
                                   const std::vector<std::string>& rejected);

// Through the store chain: the state read afresh, with `lastCheck` = `now`, written.
QCoro::Task<FileResult<void>> markRulesetMirrorChecked(RulesetStore store, QDateTime now);

}  // namespace vesk::updates

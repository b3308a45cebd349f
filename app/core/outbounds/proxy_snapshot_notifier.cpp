/*
 * Keeps a snapshot of the live proxy group as provider state and as JSON in the preferences. Live
 * groups come in through the listener set up in build(), manual picks through
 * updateSnapshotSelection(), and both end in save(), which updates memory first and writes in the
 * background. The last JSON text is kept so that a live group which serializes to the same text
 * changes nothing.
 */
#include "core/outbounds/proxy_snapshot_notifier.h"

#include "async/unhandled_errors.h"
#include "core/outbounds/live_proxy_group.h"
#include "logging/logger.h"
#include "preferences/preferences_providers.h"

namespace vesk::core {

using LiveGroup = foundation::AsyncValue<std::optional<ncore::OutboundGroup>>;

namespace {

// Both parameters are taken by value, so the coroutine owns them while the write is pending.
QCoro::Task<void> writeSnapshot(std::shared_ptr<foundation::SharedPreferences> store,
                                std::string json) {
  if (!co_await store->setString(kProxyGroupSnapshotKey, std::move(json)))
    foundation::namedLogger("proxy_group_snapshot").warning("could not save the group snapshot");
}

}  // namespace

std::optional<ProxyGroupSnapshot> ProxySnapshotNotifier::build() {
  ref().listen(liveProxyGroupProvider, [this](const LiveGroup*, const LiveGroup& next) {
    // An update without a value, or with an error beside it, leaves the snapshot as it was.
    if (next.hasValue() && !next.hasError()) liveGroup(*next.valueOrNone());
  });
  std::optional<std::string> stored;
  try {
    stored = foundation::openedPreferences(ref())->getString(kProxyGroupSnapshotKey);
  } catch (const foundation::PreferenceTypeError&) {
    // Something else under the key: no snapshot until the next group replaces it.
  }
  // The raw stored text is the baseline, so the next live group replaces a text that differs even
  // in layout alone.
  lastSavedJson_ = stored;
  return readProxyGroupSnapshot(stored);
}

void ProxySnapshotNotifier::liveGroup(const std::optional<ncore::OutboundGroup>& group) {
  if (!group || group->items_size() == 0) return;
  auto snapshot = snapshotOfGroup(*group);
  auto json = proxyGroupSnapshotToJson(snapshot);
  if (json == lastSavedJson_) return;
  save(std::move(snapshot), std::move(json));
}

void ProxySnapshotNotifier::updateSnapshotSelection(const std::string& tag) {
  // Without a snapshot there is no group to mark, so the pick is dropped here.
  if (!state() || state()->selectedTag == tag) return;
  ProxyGroupSnapshot moved = *state();
  moved.selectedTag = tag;
  auto json = proxyGroupSnapshotToJson(moved);
  save(std::move(moved), std::move(json));
}

void ProxySnapshotNotifier::save(ProxyGroupSnapshot snapshot, std::string json) {
  // Copied, because the text itself is moved into the write below.
  lastSavedJson_ = json;
  setState(std::move(snapshot));
  foundation::runDetached(writeSnapshot(foundation::openedPreferences(ref()), std::move(json)));
}

foundation::NotifierProvider<ProxySnapshotNotifier> proxySnapshotNotifierProvider(
    "proxySnapshotNotifierProvider");

}  // namespace vesk::core

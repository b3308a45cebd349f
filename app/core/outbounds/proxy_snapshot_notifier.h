#pragma once

#include <optional>
#include <string>

#include "core/outbounds/proxy_group_snapshot.h"
#include "providers/providers.h"

namespace vesk::core {

// The saved view of the live group: read from the preference once, then replaced (and written)
// whenever a live group with items differs in what is saved, or the selection is moved.
class ProxySnapshotNotifier : public foundation::Notifier<std::optional<ProxyGroupSnapshot>> {
 public:
  std::optional<ProxyGroupSnapshot> build() override;

  // Marks `tag` as the selected member of the saved group (a pick made while disconnected).
  void updateSnapshotSelection(const std::string& tag);

 private:
  void liveGroup(const std::optional<ncore::OutboundGroup>& group);
  void save(ProxyGroupSnapshot snapshot, std::string json);

  std::optional<std::string> lastSavedJson_;
};

extern foundation::NotifierProvider<ProxySnapshotNotifier> proxySnapshotNotifierProvider;

}  // namespace vesk::core

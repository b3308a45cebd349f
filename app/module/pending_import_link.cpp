#include "module/pending_import_link.h"

#include "async/unhandled_errors.h"
#include "profiles/add/add_profile_notifier.h"
#include "ui/router/app_router.h"

namespace vesk::app {
namespace {

QCoro::Task<void> addLink(foundation::ProviderContainer& container, std::string link) {
  // Listened to while the add runs, so the holder stays for its whole length.
  const auto keep =
      container.listen(profiles::addProfileNotifierProvider, [](const auto*, const auto&) {});
  co_await container.notifier(profiles::addProfileNotifierProvider)->addProfile(std::move(link));
}

}  // namespace

foundation::ProviderSubscription importPendingLinks(foundation::ProviderContainer& container) {
  return container.listen(
      ui::pendingImportLinkProvider,
      [&container](const auto*, const std::optional<std::string>& link) {
        if (!link) return;
        // A copy: clearing the slot ends the text `link` refers to.
        auto text = *link;
        container.notifier(ui::pendingImportLinkProvider)->set(std::nullopt);
        foundation::runDetached(addLink(container, std::move(text)));
      },
      true);
}

}  // namespace vesk::app

/*
 * Picks an import link out of the launch arguments and starts the add as a detached task, so the
 * caller does not wait for it. The container is passed by reference and must outlive that task.
 */
#include "module/launch_link_import.h"

#include <algorithm>
#include <memory>

#include "async/unhandled_errors.h"
#include "profiles/add/add_profile_notifier.h"

namespace vesk::app {
namespace {

QCoro::Task<void> addLink(foundation::ProviderContainer& container, std::string link) {
  // Listened to while the add runs, so the holder stays for its whole length.
  const auto keep =
      container.listen(profiles::addProfileNotifierProvider, [](const auto*, const auto&) {});
  co_await container.notifier(profiles::addProfileNotifierProvider)->addProfile(std::move(link));
}

}  // namespace

void importLaunchLink(foundation::ProviderContainer& container,
                      const std::vector<std::string>& launchArgs) {
  const auto link = std::ranges::find_if(
      launchArgs, [](const std::string& argument) { return argument.starts_with("vesk://"); });
  if (link == launchArgs.end()) return;
  foundation::runDetached(addLink(container, *link));
}

}  // namespace vesk::app

// The standby hub's configuration, cached by the refresh holder.

#include "profiles/data/profile_providers.h"
#include "profiles/data/stream_values.h"
#include "profiles/fetch/subscription_fetcher.h"
#include "profiles/refresh/foreground_profiles_update_notifier.h"

namespace vesk::profiles {
namespace {

// Visiting gives the type of the alternative held, so the log names the kind of failure without
// its contents.
std::string failureTypeName(const ProfileFailure& failure) {
  return std::visit([](const auto& variant) { return foundation::classNameOf(typeid(variant)); },
                    failure);
}

}  // namespace

QCoro::Task<void> ForegroundProfilesUpdateNotifier::cacheStandbyConfig(RemoteProfile profile) {
  // Holds the element for the whole coroutine, across each wait below.
  const auto keep = ref().element().shared_from_this();
  // Stored before the fetch, so an attempt that fails is on record too.
  co_await preferences().setTime(kStandbyAttemptedAtKey, now());
  if (!mounted()) co_return;
  auto fetcher = co_await ref().readFuture(subscriptionFetcherProvider);
  const auto cached = co_await fetcher->fetchStandbyConfig(std::move(profile));
  // Only a success moves the cached time; a failure leaves the earlier one standing.
  if (cached) {
    co_await preferences().setTime(kStandbyCachedAtKey, now());
    logger_.info("standby config cached");
  } else {
    logger_.info("standby config refresh failed (" + failureTypeName(cached.error()) +
                 "); keeping any previous cache");
  }
}

QCoro::Task<void> ForegroundProfilesUpdateNotifier::cacheStandbyAfterSignIn() {
  if (!mounted()) co_return;
  const auto keep = ref().element().shared_from_this();
  std::optional<ProfileEntity> active;
  try {
    auto repository = co_await ref().readFuture(profileRepositoryProvider);
    const auto first = co_await firstValueOf(repository->watchActiveProfile());
    // Two empty cases end here: the stream gave no value, or its value says that no profile is
    // active.
    if (!first || !*first) co_return;
    active = **first;
  } catch (const std::exception& error) {
    logger_.debug("no active profile to cache the standby config of", error.what());
    co_return;
  }
  const auto* remote = asRemote(*active);
  if (!remote || !mounted()) co_return;
  // The earlier success is struck out first, so if the fetch below fails, no cached time from
  // before the sign-in remains.
  co_await preferences().remove(kStandbyCachedAtKey);
  logger_.info("caching the standby config after sign-in");
  // `remote` points into the local `active`; the callee takes its profile by value and so works on
  // a copy of its own.
  co_await cacheStandbyConfig(*remote);
}

}  // namespace vesk::profiles

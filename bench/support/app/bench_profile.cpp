/*
 * Brings the core from nothing to a first connection state, with one profile in place. The steps
 * run strictly in turn, each awaited or checked before the next: preferences, stored profile,
 * active profile, core set-up, restart signal, connection state. A failed store or set-up throws,
 * so the caller doesn't go on to measure without a profile or a core.
 */
#include "support/app/bench_profile.h"

#include <stdexcept>

#include "core/service/core_restart_signal.h"
#include "core/service/core_service.h"
#include "core/state/connection_notifier.h"
#include "preferences/preferences_providers.h"
#include "profiles/data/profile_providers.h"

namespace vesk::bench {

// `config` is taken by value and so lives in the coroutine across its suspensions; `container` is
// a reference and has to outlive the task.
QCoro::Task<void> setUpCoreWithProfile(foundation::ProviderContainer& container,
                                       std::string config) {
  co_await container.future(foundation::sharedPreferencesProvider);
  auto profiles = co_await container.future(profiles::profileRepositoryProvider);
  const auto stored = co_await profiles->storeProfile(
      "bench", false, config,
      foundation::ProfileEntriesCompanion{
          .id = std::string("bench"),
          .type = foundation::ProfileType::remote,
          .active = true,
          .name = std::string("Bench"),
          .url = std::optional<std::string>("https://bench.example"),
          .lastUpdate = QDateTime::currentDateTimeUtc(),
          .profileOverride = std::optional<std::string>(R"({"mixed-port": 0})")});
  if (!stored) throw std::runtime_error("the bench profile was not stored");
  co_await container.future(profiles::activeProfileProvider);

  auto service = container.read(core::veskCoreServiceProvider);
  if (const auto setUp = co_await service->setupCore(); !setUp)
    throw std::runtime_error(setUp.error());
  container.notifier(core::coreRestartSignalProvider)->increment();
  co_await container.future(core::connectionNotifierProvider);
}

}  // namespace vesk::bench

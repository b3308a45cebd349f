/*
 * Wires the profile layer into providers: the prepared repository, the active profile, and whether
 * any profile exists. The two streams come straight from the data source, so they do not wait for
 * the repository's preparation.
 */
#include "profiles/data/profile_providers.h"

#include "logging/logger.h"
#include "profiles/data/stream_values.h"
#include "profiles/model/profile_mapping.h"
#include "providers/providers.h"

namespace vesk::profiles {

using foundation::Ref;

foundation::FutureProvider<std::shared_ptr<ProfileRepository>> profileRepositoryProvider(
    "profileRepositoryProvider", [](Ref& ref) -> QCoro::Task<std::shared_ptr<ProfileRepository>> {
      auto repository = std::make_shared<ProfileRepository>(ref.read(profileDataSourceProvider),
                                                            ref.read(profilePathResolverProvider),
                                                            ref.read(profileConfigCipherProvider));
      auto ready = co_await repository->initRepository();
      // initRepository reports failure as a value, so it is rethrown here to make the provider
      // fail instead of handing out an unprepared repository.
      if (!ready) throw ProfileFailureException(ready.error());
      co_return repository;
    });

foundation::Stream<std::optional<ProfileEntity>> ActiveProfileNotifier::build(Ref& ref) {
  foundation::loggerFor<ActiveProfileNotifier>().debug("watching active profile");
  // Reading a row may throw, which mapOrFail turns into a stream error; the plain map in
  // hasAnyProfileProvider suffices for comparing a number.
  return mapOrFail(
      ref.watch(profileDataSourceProvider)->watchActiveProfileRow(),
      [](const std::optional<foundation::ProfileEntry>& row) -> std::optional<ProfileEntity> {
        if (!row) return std::nullopt;
        return profileFromEntry(*row);
      });
}

foundation::StreamProvider<std::optional<ProfileEntity>> activeProfileProvider(
    "activeProfileProvider", &ActiveProfileNotifier::build);

foundation::StreamProvider<bool> hasAnyProfileProvider("hasAnyProfileProvider", [](Ref& ref) {
  return ref.watch(profileDataSourceProvider)->watchProfileCount().map([](std::int64_t count) {
    return count != 0;
  });
});

}  // namespace vesk::profiles

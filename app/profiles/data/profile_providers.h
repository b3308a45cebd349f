#pragma once

#include <memory>
#include <optional>

#include "async/stream.h"
#include "profiles/data/profile_data_source.h"
#include "profiles/data/profile_repository.h"
#include "profiles/model/profile_entity.h"
#include "providers/providers_fwd.h"

namespace vesk::profiles {

// The repository once its folder exists and the install holds at most one profile; fails with
// the ProfileFailure of that preparation (as a ProfileFailureException).
extern foundation::FutureProvider<std::shared_ptr<ProfileRepository>> profileRepositoryProvider;

// The state holder behind activeProfileProvider: the active profile, again after every write.
class ActiveProfileNotifier {
 public:
  static foundation::Stream<std::optional<ProfileEntity>> build(foundation::Ref& ref);
};
// The active profile, or none; a row that cannot be read puts it in its error state.
extern foundation::StreamProvider<std::optional<ProfileEntity>> activeProfileProvider;
// Whether any profile is stored, again after every write.
extern foundation::StreamProvider<bool> hasAnyProfileProvider;

}  // namespace vesk::profiles

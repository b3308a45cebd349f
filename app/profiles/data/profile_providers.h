#pragma once

#include <memory>
#include <optional>

#include "profiles/model/profile_entity.h"
#include "providers/providers.h"

namespace vesk::profiles {

class ProfileRepository {
 public:
  virtual ~ProfileRepository() = default;
};

extern foundation::FutureProvider<std::shared_ptr<ProfileRepository>> profileRepositoryProvider;
// The active profile, or none.
extern foundation::StreamProvider<std::optional<ProfileEntity>> activeProfileProvider;
// Whether any profile is stored.
extern foundation::StreamProvider<bool> hasAnyProfileProvider;

}  // namespace vesk::profiles

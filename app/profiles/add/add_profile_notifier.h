#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "http/cancel_token.h"
#include "providers/providers.h"

namespace vesk::profiles {

// The value of an add that stored its profile.
struct ProfileAdded {
  bool operator==(const ProfileAdded&) const = default;
};

// The state holder through which a subscription enters the app: an import link text in, the
// install's one profile stored (or the reason why not) out, and the user told how it went
// (userNoticesProvider). State: idle (data without a value), loading, done (data with a value)
// or error (a ProfileFailureException, or any other error that escaped). Logs on its class's
// logger.
class AddProfileNotifier : public foundation::AsyncNotifier<std::optional<ProfileAdded>> {
 public:
  QCoro::Task<std::optional<ProfileAdded>> build() override;

  // Does nothing while an add runs. Refused while a profile exists (alreadyAuthenticated),
  // whatever the text; else the link is decoded, fetched, checked and stored.
  QCoro::Task<void> addProfile(std::string text);

 private:
  QCoro::Task<void> importProfile(std::string text);
  // Sets the state and tells the user what it means.
  void settle(foundation::AsyncValue<std::optional<ProfileAdded>> state);

  std::optional<foundation::CancelToken> cancelToken_;
};

// Stays alive while listened to and for 60 s after its last listener; when it goes, a fetch it
// started is cancelled.
extern foundation::AsyncNotifierProvider<AddProfileNotifier> addProfileNotifierProvider;

}  // namespace vesk::profiles

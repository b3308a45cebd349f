/*
 * Builds a provider container for the account watch tests in which the test controls the inputs
 * and sees the requests that come out. WatchWorld overrides the verdict, the active profile, the
 * forced refresh and the shell; setVerdict and setProfile feed changes in, and the shell and
 * refresh callbacks read from or write to one shared RecordedShell. A test changes that record to
 * steer the code and inspects it afterwards.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>

#include "account/verdict/account_state_notifier.h"
#include "account/watch/account_shell.h"
#include "account/watch/profile_refresh.h"
#include "async/stream.h"
#include "profiles/data/profile_providers.h"
#include "providers/providers.h"

namespace vesk::account::test {

// The verdict as a test sets it (as the profile refresh would).
class SettableVerdict : public AccountStateNotifier {
 public:
  explicit SettableVerdict(AccountState initial) : initial_(std::move(initial)) {}
  // Returns the starting verdict each time, so a rebuild of the provider would drop whatever set()
  // had put there.
  AccountState build() override { return initial_; }
  void set(AccountState verdict) { setState(std::move(verdict)); }

 private:
  AccountState initial_;
};

// A router that records what the redirect asks of it.
struct RecordedShell {
  bool booting = false;
  std::string path = "/home";
  // Holds route names such as "renew", whereas `path` above is a location such as "/home".
  std::vector<std::string> pushed;
  int forcedRefreshes = 0;
};

// A container with the verdict, the active profile (a stream the test feeds), the shell and the
// forced refresh as the test holds them.
class WatchWorld {
 public:
  explicit WatchWorld(AccountState verdict = AccountActive{},
                      std::vector<foundation::Override> more = {}) {
    // The callbacks capture this copy of the shared pointer instead of `this`, so they keep the
    // record alive by themselves. The profile override below does capture `this`, so the world
    // must stay where it was built.
    auto recorded = recorded_;
    std::vector<foundation::Override> overrides{
        accountStateNotifierProvider.overrideWith(
            [verdict] { return std::make_shared<SettableVerdict>(verdict); }),
        profiles::activeProfileProvider.overrideWith(
            [this](foundation::Ref&) { return profiles_.stream(); }),
        profileRefreshProvider.overrideWithValue(std::make_shared<ProfileRefresh>(
            ProfileRefresh{.force = [recorded]() -> QCoro::Task<void> {
              ++recorded->forcedRefreshes;
              co_return;
            }})),
        accountShellProvider.overrideWithValue(std::make_shared<AccountShell>(AccountShell{
            .routerBooting = [recorded] { return recorded->booting; },
            .currentPath = [recorded] { return recorded->path; },
            .pushNamed = [recorded](const std::string& name) { recorded->pushed.push_back(name); },
        }))};
    // Lets a test bring in further providers, such as the watchdog with its own clock, before the
    // container is made.
    for (auto& extra : more) overrides.push_back(std::move(extra));
    container_ = std::make_unique<foundation::ProviderContainer>(std::move(overrides));
  }

  foundation::ProviderContainer& container() { return *container_; }
  RecordedShell& shell() { return *recorded_; }
  void setVerdict(AccountState verdict) {
    // The cast is unchecked and holds because the override above creates a SettableVerdict.
    // Passing another override of the same provider in `more` would break it.
    std::static_pointer_cast<SettableVerdict>(container_->notifier(accountStateNotifierProvider))
        ->set(std::move(verdict));
  }
  // nullopt stands for no active profile.
  void setProfile(std::optional<profiles::ProfileEntity> profile) { profiles_.add(profile); }

 private:
  std::shared_ptr<RecordedShell> recorded_ = std::make_shared<RecordedShell>();
  foundation::StreamController<std::optional<profiles::ProfileEntity>> profiles_;
  // Declared last, so it is destroyed before the stream controller and the record that its
  // providers use.
  std::unique_ptr<foundation::ProviderContainer> container_;
};

// A remote profile whose subscription expires at `expire`, last refreshed at `lastUpdate`.
inline profiles::ProfileEntity remoteProfile(const QDateTime& expire, const QDateTime& lastUpdate) {
  profiles::RemoteProfile profile;
  profile.id = "p1";
  profile.active = true;
  profile.name = "Vesk";
  profile.url = "https://sub.vesk.test/sub/ana";
  profile.lastUpdate = lastUpdate;
  profile.subInfo = profiles::SubscriptionInfo{.expire = expire};
  return profile;
}

}  // namespace vesk::account::test

#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "captured_log.h"
#include "core/service/core_service.h"
#include "core/state/connection_notifier.h"
#include "core/state/connection_view.h"
#include "database/app_database.h"
#include "event_loop.h"
#include "profiles/data/profile_repository.h"
#include "providers/providers.h"

namespace vesk::core::testing {

using namespace std::chrono_literals;

// A configuration the stand-in core starts without any server, in the profile's own form.
inline const std::string kDirectProfileConfig =
    R"({"outbounds":[{"type":"direct","tag":"direct"}]})";
// The override every test profile carries: no local proxy, so cores of parallel tests never meet.
inline const std::string kQuietOverride = R"({"mixed-port": 0})";

// One failure dialog as the interface was asked to show it.
struct ShownDialog {
  std::optional<std::string> title;
  std::string body;
  bool operator==(const ShownDialog&) const = default;
};

// A whole app's worth of what a connection needs, on real parts: the stand-in core on a port of
// its own, a database, the preference store and the sealed configurations in a fresh folder, the
// real secure store of the private keyring, and a view that records dialogs and cues.
class ConnectionWorld {
 public:
  // `overrides` go into the world's container beside its own (a clock, a probe).
  explicit ConnectionWorld(std::vector<foundation::Override> overrides = {});
  ~ConnectionWorld();

  foundation::ProviderContainer& container() { return *container_; }
  std::shared_ptr<CoreService> core();
  std::shared_ptr<ConnectionNotifier> notifier();
  foundation::AsyncValue<ConnectionStatus> state();
  std::optional<ConnectionStatus> status();
  profiles::ProfileRepository& profiles();

  // Sets the core up as start-up does (and reopens the connection state on it).
  void setUpCore();
  // Stores a remote profile with `config` sealed, active or not.
  void storeProfile(const std::string& id, const std::string& name, bool active,
                    const std::string& config = kDirectProfileConfig,
                    std::optional<std::string> override = kQuietOverride,
                    std::optional<std::string> headers = std::nullopt);
  void makeActive(const std::string& id);
  // Writes the present fields of `row` to the profile `id`.
  void updateProfile(const std::string& id, foundation::ProfileEntriesCompanion row);
  void deleteProfile(const std::string& id);
  // Waits for the active profile to be known.
  void awaitActiveProfile(const std::optional<std::string>& id);

  // Waits until the state is loaded data with `status`.
  bool waitForStatus(const ConnectionStatus& status, std::chrono::milliseconds limit = 10s);
  bool waitForConnected() { return waitForStatus(ConnectionConnected{}); }
  bool waitForDisconnected() { return waitForStatus(ConnectionDisconnected{}); }
  // Toggles and waits until connected.
  void connect();
  // The failure the state shows: its error's, or the disconnected status's.
  std::optional<ConnectionFailure> shownFailure();

  std::optional<std::string> preference(const std::string& key);
  std::optional<bool> boolPreference(const std::string& key);
  void setPreference(const std::string& key, const std::string& value);

  int count(const std::string& logger, const std::string& message) const;
  bool logged(const std::string& logger, const std::string& message) const {
    return count(logger, message) > 0;
  }

  std::vector<ShownDialog> dialogs;
  std::vector<ConnectionCue> cues;
  bool hapticsOn = true;
  vesk::testing::CapturedLog log;

 private:
  QTemporaryDir dir_;
  std::uint16_t port_;
  std::shared_ptr<foundation::AppDatabase> db_;
  std::unique_ptr<foundation::ProviderContainer> container_;
  foundation::ProviderSubscription keep_;
};

}  // namespace vesk::core::testing

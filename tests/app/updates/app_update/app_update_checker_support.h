#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "forward_proxy.h"
#include "preferences/shared_preferences.h"
#include "providers/providers.h"
#include "server/standin_server.h"
#include "updates/app_update/app_update_checker.h"
#include "updates/app_update/app_update_view.h"
#include "updates/app_update/update_connection.h"

namespace vesk::updates::testing {

// The interface as the app update sees it, recording what it was asked to show.
struct RecordingView {
  RecordingView();

  std::shared_ptr<AppUpdateView> view = std::make_shared<AppUpdateView>();
  // What the update dialog answers; while `holdDialog` is set it stays open.
  std::optional<AppUpdateChoice> answer = AppUpdateChoice::later;
  bool holdDialog = false;
  std::vector<AppUpdateManifest> prompts;
  std::vector<std::pair<std::string, std::string>> messages;
  int frames = 0;
  int quits = 0;
};

// The connection as the app update drives it: a switch the test flips, and the update's own
// disconnects and reconnects counted.
struct RecordingConnection {
  bool up = false;
  // What the connection state's value is once it has one: true for disconnected.
  bool settlesDisconnected = true;
  int aborts = 0;
  int reconnects = 0;
  // Runs during the disconnect before the install (a test's moment to interfere), which then
  // takes `abortTakes`.
  std::function<void()> duringAbort;
  std::chrono::milliseconds abortTakes{0};
};

// A checker in a container of its own: the stand-in content host in this process reached through
// a real forward proxy, a preference store, an updates folder and a clock of the test's.
class CheckerFixture {
 public:
  // Without `start` the checker is made by the first `restart`, once the test has prepared the
  // store or the folder.
  explicit CheckerFixture(
      const nlohmann::ordered_json& appUpdate = nlohmann::ordered_json::object(),
      std::string buildNumber = "10603", std::vector<std::string> launchArgs = {},
      bool start = true);
  ~CheckerFixture();

  // A new container (a new run of the app) on the same store, folder and content host.
  void restart(std::string buildNumber, std::vector<std::string> launchArgs = {});
  void serve(const nlohmann::ordered_json& appUpdate);
  // Brings the connection up or down, as the connection state would.
  void connect(bool up);

  std::shared_ptr<AppUpdateChecker> checker();
  const AppUpdateState& state();
  foundation::ProviderContainer& container() { return *container_; }
  foundation::SharedPreferences& store() { return *store_; }
  // Lets what runs unawaited (a prompt, the start-up report) finish: its preference writes go to
  // the file one after the other, so it is over once the store has stayed quiet for a while.
  void settle();
  standin::StandinServer& server() { return *server_; }
  QString updates() const { return dir_.filePath("program/updates"); }
  // The offer's requests the content host saw.
  int offerRequests() const;
  int installerRequests() const;

  std::shared_ptr<QDateTime> now =
      std::make_shared<QDateTime>(QDate(2026, 2, 1), QTime(12, 0), Qt::UTC);
  // The first check's wait after connecting (the app's is two to five minutes).
  std::chrono::seconds firstDelay{0};
  RecordingView view;
  std::shared_ptr<RecordingConnection> connection = std::make_shared<RecordingConnection>();
  // Every state the checker published, in order; `onState` hears each as it comes.
  std::vector<AppUpdateState> states;
  std::function<void(const AppUpdateState&)> onState;

 private:
  void build(std::string buildNumber, std::vector<std::string> launchArgs);

  QTemporaryDir dir_;
  vesk::testing::ForwardProxy proxy_;
  std::unique_ptr<standin::StandinServer> server_;
  std::shared_ptr<foundation::SharedPreferences> store_;
  std::unique_ptr<foundation::ProviderContainer> container_;
  foundation::ProviderSubscription alive_;
};

}  // namespace vesk::updates::testing

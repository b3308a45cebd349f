/*
 * Runs the connection state machine for a test against a core on a free loopback port, with a
 * profile database and preferences of its own, while dialogs, haptics and cues are replaced by
 * recorders. The constructor wires these into a provider container and keeps the connection state
 * listened to. A test then stores a profile, calls setUpCore() and toggles. The readers ask the
 * container afresh each time, and the waiting helpers spin the event loop until the state matches.
 * Helpers that use ASSERT end only themselves on failure, so the test body carries on after them.
 */
#include "connection_world.h"

#include "async/error_text.h"

#include "core/native/core_library.h"
#include "core/service/core_restart_signal.h"
#include "directories/app_directories.h"
#include "keyring_support.h"
#include "loopback_port.h"
#include "preferences/preferences_providers.h"
#include "profiles/data/profile_data_source.h"
#include "profiles/data/profile_providers.h"

namespace vesk::core::testing {

using vesk::testing::await;
using vesk::testing::spinUntil;

// The folder's path is read while db_ is being initialised, so dir_ has to be declared before db_
// in the class.
ConnectionWorld::ConnectionWorld(std::vector<foundation::Override> overrides)
    : port_(vesk::testing::freeLoopbackPort()),
      db_(std::make_shared<foundation::AppDatabase>(foundation::AppDatabase::Options{
          .location = {.temporaryDirectory = [] { return QDir::tempPath(); },
                       .supportDirectory = [dir = dir_.path()] { return dir; }}})) {
  vesk::testing::secureStoreEngine();
  vesk::testing::keepOnlyAUsableConfigKey();
  setCoreLibraryFolder(VESK_BIN_DIR);
  auto view = std::make_shared<ConnectionView>();
  // Records the dialog and completes at once, as if the user had closed it, so a connect that
  // awaits it is not held up. The callbacks capture this, so the container must go before the
  // recorders do.
  view->showFailureDialog = [this](std::optional<std::string> title,
                                   std::string body) -> QCoro::Task<void> {
    dialogs.push_back(ShownDialog{std::move(title), std::move(body)});
    co_return;
  };
  // Read at each call, so a test can change hapticsOn after the world is built.
  view->hapticsEnabled = [this] { return hapticsOn; };
  view->playCue = [this](ConnectionCue cue) { cues.push_back(cue); };
  const int port = port_;
  overrides.push_back(foundation::dbProvider.overrideWithValue(db_));
  overrides.push_back(foundation::appDirectoriesProvider.overrideWithValue(
      foundation::AppDirectories{dir_.path(), QDir::tempPath(), dir_.path()}));
  overrides.push_back(veskCoreServiceProvider.overrideWith(
      [port](foundation::Ref& ref) { return CoreService::create(ref, port); }));
  overrides.push_back(connectionViewProvider.overrideWithValue(view));
  container_ = std::make_unique<foundation::ProviderContainer>(std::move(overrides));
  // Both are awaited here so that the requireValue() calls in the helpers below find a value
  // ready.
  await(container_->future(foundation::sharedPreferencesProvider));
  await(container_->future(profiles::profileRepositoryProvider));
  // The empty callback is deliberate: the subscription alone keeps the connection state followed
  // between a test's reads.
  keep_ = container_->listen(connectionNotifierProvider, [](const auto*, const auto&) {});
}

// The order matters: first the subscription, then the container with the services it owns, then a
// short spin for pending completions, and only then the core library they may still use.
ConnectionWorld::~ConnectionWorld() {
  keep_.close();
  container_.reset();
  // Completions still on their way to the UI thread let go of their channels.
  vesk::testing::spinFor(50ms);
  releaseCoreLibraryForTests();
  setCoreLibraryFolder({});
  // The environment belongs to the whole process, so a value left set would reach the next test's
  // core.
  qunsetenv("VESK_CORE_SCENARIO");
}

std::shared_ptr<CoreService> ConnectionWorld::core() {
  return container_->read(veskCoreServiceProvider);
}

std::shared_ptr<ConnectionNotifier> ConnectionWorld::notifier() {
  return container_->notifier(connectionNotifierProvider);
}

foundation::AsyncValue<ConnectionStatus> ConnectionWorld::state() {
  return container_->read(connectionNotifierProvider);
}

// Folds loading and error into an empty result. Use state() where the two must be told apart.
std::optional<ConnectionStatus> ConnectionWorld::status() {
  const auto current = state();
  if (current.isLoading() || current.hasError()) return std::nullopt;
  return current.valueOrNone();
}

profiles::ProfileRepository& ConnectionWorld::profiles() {
  return *container_->read(profiles::profileRepositoryProvider).requireValue();
}

void ConnectionWorld::setUpCore() {
  const auto result = await(core()->setupCore());
  ASSERT_TRUE(result.has_value()) << result.error();
  // A state opened before the core was up holds an error. The signal makes it open again, now on
  // the running core.
  container_->notifier(coreRestartSignalProvider)->increment();
  ASSERT_TRUE(waitForDisconnected());
}

void ConnectionWorld::storeProfile(const std::string& id, const std::string& name, bool active,
                                   const std::string& config, std::optional<std::string> override,
                                   std::optional<std::string> headers) {
  foundation::ProfileEntriesCompanion row{
      .id = id,
      .type = foundation::ProfileType::remote,
      .active = active,
      .name = name,
      .url = std::optional<std::string>("https://sub.example.com/" + id),
      .lastUpdate = QDateTime::currentDateTimeUtc(),
      .populatedHeaders = std::move(headers),
      .profileOverride = std::move(override)};
  const auto stored = await(profiles().storeProfile(id, false, config, std::move(row)));
  ASSERT_TRUE(stored.has_value());
  // Only an active profile is waited for; the wait for an inactive one would run out, as it never
  // becomes the current profile.
  if (active) awaitActiveProfile(id);
}

// Writes just the active column and does not wait for the provider to follow. Call
// awaitActiveProfile() before relying on the change.
void ConnectionWorld::makeActive(const std::string& id) {
  auto source = container_->read(profiles::profileDataSourceProvider);
  await(source->updateProfileRow(id, foundation::ProfileEntriesCompanion{.active = true}));
}

void ConnectionWorld::updateProfile(const std::string& id,
                                    foundation::ProfileEntriesCompanion row) {
  auto source = container_->read(profiles::profileDataSourceProvider);
  await(source->updateProfileRow(id, std::move(row)));
}

void ConnectionWorld::deleteProfile(const std::string& id) {
  const auto deleted = await(profiles().deleteProfile(id, true));
  ASSERT_TRUE(deleted.has_value());
}

// With "home" it waits until that profile is the active one; with no id it waits until there is
// none. Loading counts as neither, so a value not yet known is not taken for "no profile".
void ConnectionWorld::awaitActiveProfile(const std::optional<std::string>& id) {
  ASSERT_TRUE(spinUntil([&] {
    const auto active = container_->read(profiles::activeProfileProvider);
    if (active.isLoading() || !active.hasValue()) return false;
    const auto& profile = *active.valueOrNone();
    return id ? profile && profiles::profileId(*profile) == *id : !profile;
  }));
}

bool ConnectionWorld::waitForStatus(const ConnectionStatus& wanted,
                                    std::chrono::milliseconds limit) {
  // An empty status equals no wanted value, so loading and errors keep the wait going until the
  // limit, when it returns false.
  return spinUntil([&] { return status() == wanted; }, limit);
}

// This is a toggle, so the world must be disconnected or in the error state; from connected it
// would disconnect and the assertion would fail.
void ConnectionWorld::connect() {
  await(notifier()->toggleConnection());
  ASSERT_TRUE(waitForConnected()) << foundation::textOf(status());
}

// A failure can sit in two places: as the state's error, wrapped in an exception, when a connect
// fails, or inside a disconnected status when the core reports it. An error of another type gives
// an empty result.
std::optional<ConnectionFailure> ConnectionWorld::shownFailure() {
  const auto current = state();
  if (current.hasError()) {
    if (const auto* thrown = foundation::exceptionAs<ConnectionFailureException>(current.error()))
      return thrown->failure();
    return std::nullopt;
  }
  if (current.isLoading() || !current.hasValue()) return std::nullopt;
  if (const auto* down = std::get_if<ConnectionDisconnected>(&*current.valueOrNone()))
    return down->connectionFailure;
  return std::nullopt;
}

std::optional<std::string> ConnectionWorld::preference(const std::string& key) {
  auto store = container_->read(foundation::sharedPreferencesProvider).requireValue();
  return store->getString(key);
}

// Empty means the key was never written, which tests tell apart from a stored false.
std::optional<bool> ConnectionWorld::boolPreference(const std::string& key) {
  auto store = container_->read(foundation::sharedPreferencesProvider).requireValue();
  return store->getBool(key);
}

void ConnectionWorld::setPreference(const std::string& key, const std::string& value) {
  auto store = container_->read(foundation::sharedPreferencesProvider).requireValue();
  ASSERT_TRUE(await(store->setString(key, value)));
}

int ConnectionWorld::count(const std::string& logger, const std::string& message) const {
  int found = 0;
  // Both the logger and the whole message must match exactly; a message that merely contains the
  // text is not counted.
  for (const auto& record : log.records())
    if (record.loggerName == logger && record.message == message) ++found;
  return found;
}

}  // namespace vesk::core::testing

/*
 * Opens the preference store in the app's support directory and hands it to the rest of the app
 * through providers. sharedPreferencesProvider waits for the directories, opens the store once and
 * closes it on disposal. openedPreferences and the debug mode notifier read that result
 * synchronously, so they need the provider to have completed first.
 */
#include "preferences/preferences_providers.h"

#include <QDir>
#include <QFile>

#include "directories/app_directories.h"
#include "providers/providers.h"

namespace vesk::foundation {

std::shared_ptr<SharedPreferences> openPreferences(const QString& supportDir) {
  const Logger logger = namedLogger("preferences");
  logger.debug("initializing preferences");
  const QString path = QDir(supportDir).filePath(kPreferencesFileName);
  try {
    return SharedPreferences::open(path);
  } catch (const std::exception& error) {
    logger.error("error initializing preferences", error.what());
  }
  // The failed attempt's file handle was released when the exception left open(), so nothing here
  // still holds the file. If the removal fails, the second attempt meets the same file again.
  if (QFile::exists(path)) QFile::remove(path);
  return SharedPreferences::open(path);
}

FutureProvider<std::shared_ptr<SharedPreferences>> sharedPreferencesProvider(
    "sharedPreferencesProvider", [](Ref& ref) -> QCoro::Task<std::shared_ptr<SharedPreferences>> {
      const auto directories = co_await ref.readFuture(appDirectoriesProvider);
      auto store = openPreferences(directories.supportDir);
      // Writes finish after their container has gone (a new start, the quit): those waiting for
      // them are not woken into what went with it.
      ref.onDispose([weak = std::weak_ptr<SharedPreferences>(store)] {
        if (auto live = weak.lock()) live->close();
      });
      co_return store;
    });

std::shared_ptr<SharedPreferences> openedPreferences(Ref& ref) {
  return ref.read(sharedPreferencesProvider).requireValue();
}

std::optional<std::string> readPreferenceString(const SharedPreferences& store,
                                                const std::string& key) {
  return store.getString(key);
}

bool DebugModeNotifier::build() {
  const bool isDev = ref().watch(environmentProvider) == Environment::dev;
  return readPreference(PreferenceEntry<bool>{
      .store = openedPreferences(ref()), .key = "debug_mode", .defaultValue = isDev});
}

NotifierProvider<DebugModeNotifier> debugModeNotifierProvider("debugModeNotifierProvider");

}  // namespace vesk::foundation

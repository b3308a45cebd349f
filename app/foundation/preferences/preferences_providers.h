#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "directories/app_info.h"
#include "preferences/preference_entry.h"
#include "preferences/shared_preferences.h"
#include "providers/providers.h"

namespace vesk::foundation {

inline constexpr char kPreferencesFileName[] = "shared_preferences.json";

// Opens the store in `supportDir`; a damaged file is logged, deleted and the store opened again
// empty. A second failure is thrown.
std::shared_ptr<SharedPreferences> openPreferences(const QString& supportDir);

// The opened store; start-up waits for it in its "preferences" step.
extern FutureProvider<std::shared_ptr<SharedPreferences>> sharedPreferencesProvider;

// The opened store from a container where it has been loaded already; throws otherwise.
std::shared_ptr<SharedPreferences> openedPreferences(Ref& ref);

// The stored text of `key`, or none; a value of another type throws PreferenceTypeError.
std::optional<std::string> readPreferenceString(const SharedPreferences& store,
                                                const std::string& key);

// The state of one preference entry, read once when built; `updatePreference` writes first and
// takes the value only once the store confirmed it.
template <class T, class S = T>
class PreferenceNotifier : public Notifier<T> {
 public:
  struct Options {
    std::vector<T> offeredValues;
    std::function<bool(const T&)> validator;
    std::function<T(const S&)> mapFrom;
    std::function<S(const T&)> mapTo;
  };

  PreferenceNotifier(std::string key, T defaultValue, Options options)
      : key_(std::move(key)),
        defaultValue_(std::move(defaultValue)),
        options_(std::move(options)) {}

  T build() override {
    entry_ = PreferenceEntry<T, S>{openedPreferences(this->ref()),
                                   key_,
                                   defaultValue_,
                                   options_.mapFrom,
                                   options_.mapTo,
                                   options_.validator};
    return readPreference(entry_);
  }

  const PreferenceEntry<T, S>& entry() const { return entry_; }
  const std::vector<T>& offeredValues() const { return options_.offeredValues; }

  QCoro::Task<void> updatePreference(T value) {
    if (co_await writePreference(entry_, value)) this->setState(std::move(value));
  }

  QCoro::Task<void> resetPreference() {
    co_await removePreference(entry_);
    this->ref().invalidateSelf();
  }

 private:
  std::string key_;
  T defaultValue_;
  Options options_;
  PreferenceEntry<T, S> entry_;
};

// The notifier provider of one preference key. Declaring the same key twice gives the first
// declaration's provider.
template <class T, class S = T>
const NotifierProvider<PreferenceNotifier<T, S>>& preferenceProvider(
    const std::string& key, T defaultValue,
    typename PreferenceNotifier<T, S>::Options options = {}) {
  using Notifier = PreferenceNotifier<T, S>;
  static std::map<std::string, std::shared_ptr<NotifierProvider<Notifier>>> declared;
  auto found = declared.find(key);
  if (found == declared.end()) {
    auto made = std::make_shared<NotifierProvider<Notifier>>(
        "preferenceProvider(" + key + ")", Lifetime::keepAlive, [key, defaultValue, options] {
          return std::make_shared<Notifier>(key, defaultValue, options);
        });
    found = declared.emplace(key, std::move(made)).first;
  }
  return *found->second;
}

// "debug_mode": true by default only in the dev environment.
class DebugModeNotifier : public Notifier<bool> {
 public:
  bool build() override;
};
extern NotifierProvider<DebugModeNotifier> debugModeNotifierProvider;

}  // namespace vesk::foundation

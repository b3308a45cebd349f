#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "preferences/shared_preferences.h"

namespace vesk::foundation {

inline constexpr int kPreferencesLatestVersion = 7;

// Turns an old stored DNS strategy into the core's text (provided by the core bridge).
using DnsStrategyNormalizer = std::function<std::string(const std::string&)>;

// A stored layout that no step leads on from.
class PreferenceMigrationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One step of the preference layout: turns layout n into n + 1 by changing keys directly.
class PreferencesMigrationStep {
 public:
  PreferencesMigrationStep(std::string name, std::vector<std::string> removedKeys)
      : name_(std::move(name)), removedKeys_(std::move(removedKeys)) {}
  virtual ~PreferencesMigrationStep() = default;
  const std::string& name() const { return name_; }
  // Fails when a key holds a value of an unexpected type or a write fails.
  virtual QCoro::Task<void> migrate(SharedPreferences& store);

 protected:
  QCoro::Task<void> removeKeys(SharedPreferences& store, const std::vector<std::string>& keys);

 private:
  std::string name_;
  std::vector<std::string> removedKeys_;
};

// Brings the store up to layout 7, one step per version, writing the version after each step.
class PreferencesMigration {
 public:
  PreferencesMigration(std::shared_ptr<SharedPreferences> store,
                       DnsStrategyNormalizer normalizeDnsStrategy);
  // Runs the steps from the stored version up; fails with the first failing step's error.
  QCoro::Task<void> migratePreferences();

 private:
  std::shared_ptr<SharedPreferences> store_;
  std::vector<std::unique_ptr<PreferencesMigrationStep>> steps_;
};

// What the start-up step does: migrates, and on failure logs it and clears every preference. A
// failure to write (PreferenceWriteError) clears nothing: it is logged and rethrown, the file
// left as it was.
QCoro::Task<void> runPreferencesMigration(std::shared_ptr<SharedPreferences> store,
                                          DnsStrategyNormalizer normalizeDnsStrategy);

}  // namespace vesk::foundation

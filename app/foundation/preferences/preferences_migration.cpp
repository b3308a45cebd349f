/*
 * Takes the stored preferences through a chain of numbered layout steps and decides what a failure
 * costs. runPreferencesMigration builds a PreferencesMigration, which reads the stored version,
 * runs the step at that index, waits for its changes and only then stores the next number, until 7
 * is reached. Step 0 rewrites values and renames keys; the later steps only delete keys. A change
 * the store reports as not written becomes a PreferenceWriteError, and that type alone spares the
 * preferences: anything else thrown, such as a type error from a getter, ends in a cleared store.
 */
#include "preferences/preferences_migration.h"

#include <chrono>
#include <stdexcept>

#include "logging/logger.h"

namespace vesk::foundation {
namespace {

// A write that does not reach the file fails the migration with the store's reason.
QCoro::Task<void> writeOrFail(SharedPreferences& store, QCoro::Task<bool> write,
                              const std::string& key) {
  // The store answers false for a change that did not reach the file. Turning that into an
  // exception stops the migration before the version number moves on.
  if (!co_await std::move(write))
    throw PreferenceWriteError("could not write preference [" + key +
                               "]: " + store.lastWriteError().toStdString());
}

// Layout 0 to 1: renamed keys and normalised values of the first layouts.
class PreferencesMigrationStep0 : public PreferencesMigrationStep {
 public:
  // The base class gets an empty key list because this step overrides migrate() and names its keys
  // there.
  explicit PreferencesMigrationStep0(DnsStrategyNormalizer normalize)
      : PreferencesMigrationStep("PreferencesMigrationStep0", {}),
        normalize_(std::move(normalize)) {}

  // This step can run again after a failure further on: an old key that is already gone is
  // skipped, and a service-mode that was already normalised maps to itself.
  QCoro::Task<void> migrate(SharedPreferences& store) override {
    const Logger logger(name());
    if (auto mode = store.getString("service-mode")) {
      // The fallback for every text not matched below: "proxy" stays "proxy", "systemProxy"
      // becomes "system-proxy", and an unknown text such as "other" becomes "vpn".
      std::string next = "vpn";
      if (*mode == "proxy" || *mode == "system-proxy" || *mode == "vpn") {
        next = *mode;
      } else if (*mode == "systemProxy") {
        next = "system-proxy";
      }
      logger.debug("changing service-mode from [" + *mode + "] to [" + next + "]");
      co_await writeOrFail(store, store.setString("service-mode", next), "service-mode");
    }
    co_await removeKeys(store, {"ipv6-mode"});
    co_await renameStrategy(store, logger, "remote-domain-dns-strategy",
                            "remote-dns-domain-strategy");
    co_await renameStrategy(store, logger, "direct-domain-dns-strategy",
                            "direct-dns-domain-strategy");
    if (auto port = store.getInt("localDns-port")) {
      logger.debug("changing [localDns-port] to [direct-port]");
      co_await removeKeys(store, {"localDns-port"});
      co_await writeOrFail(store, store.setInt("direct-port", *port), "direct-port");
    }
    co_await removeKeys(
        store, {"execute-config-as-is", "enable-tun", "set-system-proxy", "cron_profiles_update"});
  }

 private:
  // Moves a strategy to its new key, replacing what that key held. The coroutine keeps references
  // to its arguments, and the keys are temporaries made from literals, so a caller must co_await
  // the task in the same expression that creates it.
  QCoro::Task<void> renameStrategy(SharedPreferences& store, const Logger& logger,
                                   const std::string& oldKey, const std::string& newKey) {
    auto old = store.getString(oldKey);
    if (!old) co_return;
    // Normalised before either key is touched, so an exception from the normalizer leaves both as
    // they were.
    const auto next = normalize_(*old);
    logger.debug("changing [" + oldKey + "] = [" + *old + "] to [" + newKey + "] = [" + next + "]");
    co_await removeKeys(store, {oldKey});
    co_await writeOrFail(store, store.setString(newKey, next), newKey);
  }

  DnsStrategyNormalizer normalize_;
};

}  // namespace

// The default step is pure deletion. Removing a key that is not stored succeeds without a write,
// so a key list may name keys that a given store never had, and a repeated run does no harm.
QCoro::Task<void> PreferencesMigrationStep::migrate(SharedPreferences& store) {
  co_await removeKeys(store, removedKeys_);
}

// Removes the keys one after another, each confirmed before the next starts. The first failure
// ends the loop, and the keys removed before it stay removed.
QCoro::Task<void> PreferencesMigrationStep::removeKeys(SharedPreferences& store,
                                                       const std::vector<std::string>& keys) {
  for (const auto& key : keys)
    if (!co_await store.remove(key))
      throw PreferenceWriteError("could not remove preference [" + key +
                                 "]: " + store.lastWriteError().toStdString());
}

// The position in steps_ is the version a step starts from: steps_[5] turns layout 5 into 6. A new
// layout therefore needs its step appended at the end and kPreferencesLatestVersion raised with
// it; inserting or reordering steps would run the wrong one for stores already in use.
PreferencesMigration::PreferencesMigration(std::shared_ptr<SharedPreferences> store,
                                           DnsStrategyNormalizer normalizeDnsStrategy)
    : store_(std::move(store)) {
  steps_.push_back(std::make_unique<PreferencesMigrationStep0>(std::move(normalizeDnsStrategy)));
  // Some of these keys are removed again by later steps. A store that already stands at version 2
  // never runs this step, so the later lists cannot rely on it.
  steps_.push_back(std::make_unique<PreferencesMigrationStep>(
      "PreferencesMigrationStep1", std::vector<std::string>{"use-xray-core-when-possible",
                                                            "enable-clash-api",
                                                            "clash-api-port",
                                                            "enable-warp",
                                                            "warp-detour-mode",
                                                            "warp-license-key",
                                                            "warp2s-license-key",
                                                            "warp-account-id",
                                                            "warp2-account-id",
                                                            "warp-access-token",
                                                            "warp2-access-token",
                                                            "warp-clean-ip",
                                                            "warp-port",
                                                            "warp-noise",
                                                            "warp-noise-mode",
                                                            "warp-noise-delay",
                                                            "warp-noise-size",
                                                            "warp-wireguard-config",
                                                            "warp2-wireguard-config",
                                                            "warp-consent-given",
                                                            "remote-dns-address",
                                                            "direct-dns-address",
                                                            "remote-dns-domain-strategy",
                                                            "enable-fake-dns",
                                                            "block-ads"}));
  steps_.push_back(std::make_unique<PreferencesMigrationStep>(
      "PreferencesMigrationStep2", std::vector<std::string>{"connection-test-url"}));
  // Names the same key as the step before, which matters for a store at version 3: it starts here
  // and would otherwise keep a connection-test-url.
  steps_.push_back(std::make_unique<PreferencesMigrationStep>(
      "PreferencesMigrationStep3", std::vector<std::string>{"connection-test-url"}));
  steps_.push_back(std::make_unique<PreferencesMigrationStep>(
      "PreferencesMigrationStep4", std::vector<std::string>{"direct-dns-domain-strategy"}));
  steps_.push_back(std::make_unique<PreferencesMigrationStep>(
      "PreferencesMigrationStep5", std::vector<std::string>{"service-mode"}));
  steps_.push_back(std::make_unique<PreferencesMigrationStep>(
      "PreferencesMigrationStep6",
      std::vector<std::string>{"balancer-strategy", "bypass-lan", "resolve-destination",
                               "remote-dns-address", "remote-dns-domain-strategy",
                               "direct-dns-address", "direct-dns-domain-strategy", "mixed-port",
                               "tproxy-port", "redirect-port", "direct-port", "strict-route",
                               "tun-implementation"}));
}

// Each pass of the loop depends on the one before having been stored. A version above 7 enters no
// step and leaves the store unchanged.
QCoro::Task<void> PreferencesMigration::migratePreferences() {
  const Logger logger("PreferencesMigration");
  // A store without a version counts as layout 0, so an empty one also goes through every step and
  // ends up marked 7. A version held as anything but an integer throws here.
  const auto version = store_->getInt(kPreferencesVersionKey).value_or(0);
  if (version == kPreferencesLatestVersion) {
    logger.debug("already using the latest version (v7)");
    co_return;
  }
  // The steady clock keeps the measured time right even if the system time is changed meanwhile.
  const auto started = std::chrono::steady_clock::now();
  logger.debug("migrating from v[" + std::to_string(version) + "] to v[7]");
  // No layout is numbered below 0: such a version names no step to start from.
  if (version < 0)
    throw PreferenceMigrationError("no migration step for v[" + std::to_string(version) + "]");
  // With version 5 stored, n = 5 runs step 5 and stores 6, then n = 6 runs step 6 and stores 7,
  // and the loop ends.
  for (auto n = version; n < kPreferencesLatestVersion; ++n) {
    logger.debug("step [" + std::to_string(n) + "](v" + std::to_string(n + 1) + ")");
    co_await steps_.at(static_cast<std::size_t>(n))->migrate(*store_);
    // Stored only after the step's own changes are confirmed. If the step or this write fails, the
    // old number remains and the next start repeats the step rather than skipping it.
    co_await writeOrFail(*store_, store_->setInt(kPreferencesVersionKey, n + 1),
                         kPreferencesVersionKey);
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  logger.debug("migration took [" + std::to_string(elapsed.count()) + "]ms");
}

QCoro::Task<void> runPreferencesMigration(std::shared_ptr<SharedPreferences> store,
                                          DnsStrategyNormalizer normalizeDnsStrategy) {
  // The exception is carried out of the handlers because co_await is not allowed inside a catch
  // block, and clearing the store has to be awaited.
  std::exception_ptr failure;
  bool notWritten = false;
  try {
    // The store pointer is copied, not moved, since clearing below still needs it. The temporary
    // migration object lives until the awaited task has finished.
    co_await PreferencesMigration(store, std::move(normalizeDnsStrategy)).migratePreferences();
  } catch (const PreferenceWriteError&) {
    failure = std::current_exception();
    notWritten = true;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  const Logger logger = namedLogger("bootstrap");
  logger.error("preferences migration failed", errorText(failure));
  // The data is sound but the disk took nothing (full, or not writable): clearing would lose
  // every preference for a fault of the disk. The file stays as it was and the next start tries
  // again.
  if (notWritten) std::rethrow_exception(failure);
  // Reached for failures other than a failed write. The version key goes too, so the next start
  // sees version 0 and runs all steps over what is stored by then.
  logger.info("clearing preferences");
  // The clear holds in memory even when its file cannot be written; the next start migrates the
  // file again.
  if (!co_await store->clear())
    logger.warning("cleared preferences could not be written: " +
                   store->lastWriteError().toStdString());
}

}  // namespace vesk::foundation

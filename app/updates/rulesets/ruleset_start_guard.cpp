/*
 * Decides what follows a core start, from the start's result and the rule-set set then installed.
 * guardCoreStart runs the start and hands its result to guarded, which confirms the pending set
 * after a success and passes a refusal to handleRefusedStart. That step asks
 * decideRulesetStartAction whether to leave things, return to the built-in set, or return to it
 * and start again. Changes on disk run as operations on the store chain. An error inside the guard
 * travels up as text and ends as a warning in guardCoreStart.
 */
#include "updates/rulesets/ruleset_start_guard.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string_view>

#include "updates/rulesets/ruleset_store_chain.h"

namespace vesk::updates {

namespace {

using VoidOutcome = std::expected<void, std::string>;

}  // namespace

// The order of the tests matters. An error that names a rule set leads to a revert and a retry
// even when the set was confirmed earlier; any other error reverts only a set that is still
// pending, without a second start.
RulesetStartAction decideRulesetStartAction(const std::string& errorText, bool downloadedInUse,
                                            bool pendingInUse) {
  if (!downloadedInUse) return RulesetStartAction::none;
  if (rulesetErrorNamesRuleset(errorText)) return RulesetStartAction::revertAndRetry;
  if (pendingInUse) return RulesetStartAction::revert;
  return RulesetStartAction::none;
}

bool rulesetErrorNamesRuleset(const std::string& errorText) {
  std::string lower = errorText;
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // bytes outside ASCII would give where char is signed.
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.contains("rule-set") || lower.contains("rule_set") || lower.contains("ruleset");
}

std::optional<std::string> coreStartErrorText(const core::ConnectionFailure& failure) {
  static constexpr std::array<std::string_view, 5> kPrefixes{
      "startService - ", "createService - ", "startFailed - ", "START_SERVICE ", "CREATE_SERVICE "};
  const auto* unexpected = std::get_if<core::ConnectionUnexpected>(&failure);
  if (!unexpected || !unexpected->error) return std::nullopt;
  const std::string& text = *unexpected->error;
  // The match is case-sensitive and only at the start of the text, so a prefix quoted later in a
  // message does not count.
  if (std::ranges::none_of(kPrefixes, [&](auto prefix) { return text.starts_with(prefix); }))
    return std::nullopt;
  return text;
}

// The outer result carries a failed load of the built-in manifest, the inner optional the answer.
// Only version strings are compared: installed "7" against built-in "5" gives "7", while equal
// versions give none.
std::expected<std::optional<std::string>, std::string> downloadedRulesetVersionInUse(
    const RulesetStore& store) {
  const auto installed = store.readInstalledRulesetManifest();
  if (!installed) return std::optional<std::string>();
  auto builtIn = store.loadBuiltInManifest();
  if (!builtIn) return std::unexpected(builtIn.error());
  if (installed->version == builtIn->manifest.version) return std::optional<std::string>();
  return std::optional<std::string>(installed->version);
}

QCoro::Task<VoidOutcome> confirmPendingRulesets(RulesetStore store) {
  co_return co_await runRulesetStoreOperation<VoidOutcome>([store]() -> QCoro::Task<VoidOutcome> {
    RulesetState state = store.readRulesetState();
    if (!state.pending) co_return VoidOutcome();
    store.logger().info("rule-sets " + *state.pending + " confirmed by a core start");
    state.pending.reset();
    if (auto written = store.writeRulesetState(state); !written)
      co_return std::unexpected(written.error().toText());
    co_return VoidOutcome();
  });
}

QCoro::Task<VoidOutcome> revertToBuiltInRulesets(RulesetStore store, std::string version) {
  co_return co_await runRulesetStoreOperation<VoidOutcome>(
      [store, version]() -> QCoro::Task<VoidOutcome> {
        // Loaded before anything is changed, so a built-in manifest that does not load leaves
        // state, staged set and installed files as they were.
        auto builtIn = store.loadBuiltInManifest();
        if (!builtIn) co_return std::unexpected(builtIn.error());
        store.logger().warning("reverting to the bundled rule-sets " + builtIn->manifest.version +
                               ", rejecting " + version);
        RulesetState state = store.readRulesetState();
        state.pending.reset();
        state = addRejectedVersion(std::move(state), version);
        // The rejection reaches the disk before any rule-set file is touched, so it stays recorded
        // even when the extraction below fails.
        if (auto written = store.writeRulesetState(state); !written)
          co_return std::unexpected(written.error().toText());
        store.deleteStagedRulesets();
        if (auto extracted = co_await store.extractBuiltInRulesets(std::move(*builtIn)); !extracted)
          co_return std::unexpected(extracted.error().toText());
        co_return VoidOutcome();
      });
}

QCoro::Task<core::CoreStartResult> RulesetStartGuard::guardCoreStart(
    core::CoreStartOperation start) {
  // An error of the start itself goes to the caller untouched.
  core::CoreStartResult result = co_await start();
  std::string trouble;
  try {
    // guarded gets its own copy of the result, which leaves this one intact for the fallback
    // return at the end.
    GuardOutcome answer = co_await guarded(start, result);
    if (answer) co_return *answer;
    trouble = answer.error();
  } catch (const std::exception& error) {
    // The second start may throw; the first start's result still stands.
    trouble = error.what();
  }
  logger_.warning("rule-set start guard failed; returning the start result unchanged", trouble);
  co_return result;
}

QCoro::Task<RulesetStartGuard::GuardOutcome> RulesetStartGuard::guarded(
    core::CoreStartOperation start, core::CoreStartResult result) {
  if (result) {
    if (auto confirmed = co_await confirmPendingRulesets(store_); !confirmed)
      co_return std::unexpected(confirmed.error());
    co_return result;
  }
  // The failure is passed by reference into this coroutine's own result parameter, which stays
  // alive while the call is awaited.
  GuardOutcome answer = co_await handleRefusedStart(result.error(), result, start);
  co_return answer;
}

QCoro::Task<RulesetStartGuard::GuardOutcome> RulesetStartGuard::handleRefusedStart(
    const core::ConnectionFailure& failure, core::CoreStartResult result,
    core::CoreStartOperation start) {
  const auto text = coreStartErrorText(failure);
  if (!text) co_return result;
  auto inUse = downloadedRulesetVersionInUse(store_);
  if (!inUse) co_return std::unexpected(inUse.error());
  const RulesetStore store = store_;
  const RulesetState state = co_await runRulesetStoreOperation<RulesetState>(
      [store]() -> QCoro::Task<RulesetState> { co_return store.readRulesetState(); });
  // The first test keeps an empty inner optional from being dereferenced. An empty pending never
  // equals a version, so with "7" installed only a pending "7" gives true.
  const bool pendingInUse = *inUse && state.pending == **inUse;
  const auto action = decideRulesetStartAction(*text, inUse->has_value(), pendingInUse);
  if (action == RulesetStartAction::none) co_return result;

  logger_.warning("core refused to start with downloaded rule-sets " + **inUse +
                  (rulesetErrorNamesRuleset(*text) ? " (it named a rule-set)" : "") +
                  "; reverting to the bundle");
  if (auto reverted = co_await revertToBuiltInRulesets(store_, **inUse); !reverted) {
    logger_.warning("could not put the bundle back now; it will be at the next launch: " +
                    reverted.error());
    co_return result;
  }
  if (action == RulesetStartAction::revert) co_return result;

  logger_.info("starting again on the bundled rule-sets");
  // From here the second start's result replaces the first, also when it is another refusal.
  core::CoreStartResult second = co_await start();
  if (second) {
    if (auto confirmed = co_await confirmPendingRulesets(store_); !confirmed)
      co_return std::unexpected(confirmed.error());
  }
  co_return second;
}

}  // namespace vesk::updates

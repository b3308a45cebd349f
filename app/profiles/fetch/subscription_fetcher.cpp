/*
 * Fetches subscriptions, checks them and hands them to the repository. fetchSubscription waits for
 * its turn on queue_, looks the address up and continues in refresh or add; both build a profile
 * from the parser's answer and end in validateAndStore, which writes only what the validator
 * accepted. fetchStandbyConfig has its own path, with a check of the tier and of the hub before it
 * stores. Both public fetches turn exceptions into failure values, so the private steps can let
 * them pass.
 */
#include "profiles/fetch/subscription_fetcher.h"

#include <QUuid>

#include "clock/clock_provider.h"
#include "clock/system_clock.h"
#include "logging/logger.h"
#include "profiles/config/hub_fingerprint.h"
#include "profiles/data/profile_providers.h"
#include "profiles/links/import_link.h"
#include "profiles/links/link_address.h"
#include "profiles/model/profile_mapping.h"
#include "profiles/parse/populate_headers.h"
#include "profiles/parse/subscription_response.h"
#include "providers/providers.h"

namespace vesk::profiles {
namespace {

foundation::Logger parserLogger() { return foundation::namedLogger("profile_parser"); }

// Qt gives local time for this call by default; anything finer than a millisecond is dropped.
QDateTime localTimeOf(foundation::TimePoint time) {
  return QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

}  // namespace

RemoteProfile applyRefreshAnswer(RemoteProfile profile, const SubscriptionAnswer& answer,
                                 const CryptolinkKeySource& key) {
  const auto logger = parserLogger();
  // Returns before the headers are read, so a fallback address named in such an answer is not
  // taken over either.
  if (answer.servedByFallback) {
    logger.info("served by the fallback for this refresh; stored subscription URLs unchanged");
    return profile;
  }
  // Links are compared, not addresses. A fetch without a renewal hands back the token it was
  // given, so equal tokens leave the address alone; after a renewal the token is the new link's,
  // and both fields move together.
  if (answer.sourceToken != profile.sourceToken) {
    logger.info("rotating subscription URL on refresh (new host: " + hostOrUnknown(answer.url) +
                ")");
    profile.url = answer.url;
    profile.sourceToken = answer.sourceToken;
  }
  // An answer without the header keeps the stored fallback. A profile that had none compares as
  // different, so its first fallback is stored too. The token is replaced only along with the
  // address.
  if (const auto fallback = readFallbackUrlHeader(answer.headers, key);
      fallback && fallback->url != profile.fallbackUrl) {
    logger.info("updating fallback URL on refresh (host: " + hostOrUnknown(fallback->url) + ")");
    profile.fallbackUrl = fallback->url;
    profile.fallbackSourceToken = fallback->linkText;
  }
  return profile;
}

RemoteProfile buildNewProfile(std::string id, const SubscriptionAnswer& answer,
                              const CryptolinkKeySource& key) {
  const auto fallback = readFallbackUrlHeader(answer.headers, key);
  if (fallback)
    parserLogger().info("capturing fallback URL on import (host: " + hostOrUnknown(fallback->url) +
                        ")");
  // The address is the one that finally answered, so an import that followed a renewal stores the
  // renewed address. The lastUpdate set here is provisional: add() replaces it with the time of
  // the fetcher's clock.
  return RemoteProfile{
      .id = std::move(id),
      .active = true,
      .name = "",
      .url = answer.url,
      .lastUpdate = QDateTime::currentDateTime(),
      .populatedHeaders = populateHeaders(answer.content, answer.headers),
      .sourceToken = answer.sourceToken,
      .fallbackUrl = fallback ? std::optional(fallback->url) : std::nullopt,
      .fallbackSourceToken = fallback ? std::optional(fallback->linkText) : std::nullopt};
}

SubscriptionFetcher::SubscriptionFetcher(std::shared_ptr<ProfileRepository> repository,
                                         std::shared_ptr<ProfileParser> parser,
                                         std::shared_ptr<ConfigValidator> validator,
                                         std::shared_ptr<foundation::Clock> clock)
    : repository_(std::move(repository)),
      parser_(std::move(parser)),
      validator_(std::move(validator)),
      clock_(clock ? std::move(clock) : std::make_shared<foundation::SystemClock>()) {}

QCoro::Task<SubscriptionFetcher::Done> SubscriptionFetcher::fetchSubscription(
    std::string url, FetchOptions options) {
  // Without a caller's token a fresh one is used, which nobody outside this call can cancel.
  const auto cancel = options.cancel.value_or(foundation::CancelToken());
  // Two fetches of the profile never interleave: the later one starts from what the earlier
  // stored (an add followed by a refresh finds the profile the add made).
  const auto turn = co_await SerialQueue::acquire(queue_, cancel);
  // An empty turn means the wait was cancelled; nothing has been looked up or fetched yet. A real
  // turn is held until this coroutine ends, which covers the store as well.
  if (!turn) co_return Done(std::unexpected(ProfileCancelByUser{}));
  try {
    // Looked up only once the turn is held; an earlier lookup could miss a profile that the
    // previous fetch was about to store.
    const auto existing = co_await repository_->profileByUrl(url);
    // A stored profile that is not a remote one counts as no match and leads to an add.
    if (const auto* remote = existing ? asRemote(*existing) : nullptr) {
      Done refreshed = co_await refresh(
          *remote, HubRequest{.signal = options.signal, .counters = options.counters}, cancel);
      co_return refreshed;
    }
    const auto id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    Done added = co_await add(id, std::move(url), std::move(options.sourceToken), cancel);
    co_return added;
  } catch (...) {
    co_return Done(std::unexpected(profileFailureOf(std::current_exception())));
  }
}

QCoro::Task<SubscriptionFetcher::Done> SubscriptionFetcher::fetchStandbyConfig(
    RemoteProfile profile) {
  try {
    // The profile is passed as a copy because its override and id are needed further down. The
    // token is a fresh one, so callers cannot cancel this fetch.
    auto answer = co_await parser_->fetchWithFallback(profile, HubRequest{.tier = HubTier::standby},
                                                      foundation::CancelToken());
    if (!answer) co_return Done(std::unexpected(answer.error()));
    // A repeated header is no single tier, so not the standby one.
    const auto tier = hubTierFromText(answer->headers.value("subscription-hub-tier"));
    // Asking for the standby tier is not enough: the answer has to declare it, or a service that
    // ignored the request would have its ordinary configuration cached as standby.
    if (tier != HubTier::standby) {
      parserLogger().warning("standby fetch answered with the [" + foundation::enumName(tier) +
                             "] tier; discarding it");
      co_return Done(std::unexpected(
          ProfileInvalidConfig{.message = "the middleware did not serve the standby hub"}));
    }
    auto validated =
        co_await validator_->validateConfig(std::move(answer->content), profile.profileOverride);
    if (!validated) co_return Done(std::unexpected(validated.error()));
    // Taken from the validated text, the same text that would be stored. When no fingerprint can
    // be derived, the comparison is skipped and the configuration is stored.
    if (const auto fingerprint = hubFingerprint(*validated)) {
      const auto primary = co_await repository_->loadSealedConfig(profile.id, ConfigSlot::primary);
      // Only a stored primary with an equal fingerprint refuses the standby; with no primary
      // loaded there is nothing to compare.
      if (primary && hubFingerprint(*primary) == fingerprint) {
        foundation::loggerFor<ProfileRepository>().error(
            "standby fetch returned the same hub as the primary config; refusing to cache it");
        co_return Done(std::unexpected(
            ProfileInvalidConfig{.message = "the standby projection dials the primary hub"}));
      }
    }
    Done stored = co_await repository_->storeStandbyConfig(profile.id, std::move(*validated));
    co_return stored;
  } catch (...) {
    co_return Done(std::unexpected(profileFailureOf(std::current_exception())));
  }
}

QCoro::Task<SubscriptionFetcher::Done> SubscriptionFetcher::refresh(
    RemoteProfile existing, HubRequest hub, foundation::CancelToken cancel) {
  auto answer = co_await parser_->fetchWithFallback(existing, hub, cancel);
  if (!answer) co_return Done(std::unexpected(answer.error()));
  // Order matters: the addresses are settled first, then the new headers are set, because
  // parseSubscriptionResponse receives nothing but the profile and can see the answer's headers
  // only through it. The time stamp comes last, so it is the one that gets stored.
  auto profile = applyRefreshAnswer(std::move(existing), *answer, parser_->linkKey());
  profile.populatedHeaders = populateHeaders(answer->content, answer->headers);
  profile = parseSubscriptionResponse(std::move(profile));
  profile.lastUpdate = localTimeOf(clock_->now());
  // Copied out first, since the profile is moved away in the same call that passes the id.
  const auto id = profile.id;
  Done stored = co_await validateAndStore(id, true, std::move(answer->content), std::move(profile));
  co_return stored;
}

QCoro::Task<SubscriptionFetcher::Done> SubscriptionFetcher::add(
    std::string id, std::string url, std::optional<std::string> sourceToken,
    foundation::CancelToken cancel) {
  // Goes straight to the renewal chain: a new address has no known fallback yet, and the empty
  // HubRequest adds no hub headers.
  auto answer = co_await parser_->fetchFollowingRenewals(std::move(url), std::move(sourceToken), 0,
                                                         HubRequest{}, cancel);
  if (!answer) co_return Done(std::unexpected(answer.error()));
  // The id is passed as a copy because validateAndStore needs it again below.
  auto profile = parseSubscriptionResponse(buildNewProfile(id, *answer, parser_->linkKey()));
  profile.lastUpdate = localTimeOf(clock_->now());
  Done stored =
      co_await validateAndStore(id, false, std::move(answer->content), std::move(profile));
  co_return stored;
}

QCoro::Task<SubscriptionFetcher::Done> SubscriptionFetcher::validateAndStore(
    std::string id, bool update, std::string content, RemoteProfile profile) {
  // Built from a profile that is not moved, since the override is still read for the validation.
  auto companion = profileToCompanion(profile);
  if (update) {
    // The update keeps the row's identity and its active flag.
    companion.id = foundation::Value<std::string>::absent();
    companion.type = foundation::Value<foundation::ProfileType>::absent();
    companion.active = foundation::Value<bool>::absent();
  }
  // What gets stored is the text the validator returns, not the downloaded body. A rejection
  // returns before storeProfile, so on a refresh the stored row and configuration stay as they
  // were.
  auto validated = co_await validator_->validateConfig(std::move(content), profile.profileOverride);
  if (!validated) co_return Done(std::unexpected(validated.error()));
  Done stored = co_await repository_->storeProfile(std::move(id), update, std::move(*validated),
                                                   std::move(companion));
  co_return stored;
}

// Each fetcher owns its queue, so fetches are serialised only among callers that share one
// instance.
foundation::FutureProvider<std::shared_ptr<SubscriptionFetcher>> subscriptionFetcherProvider(
    "subscriptionFetcherProvider",
    [](foundation::Ref& ref) -> QCoro::Task<std::shared_ptr<SubscriptionFetcher>> {
      auto parser = ref.read(profileParserProvider);
      auto repository = co_await ref.readFuture(profileRepositoryProvider);
      auto validator = co_await ref.readFuture(configValidatorProvider);
      co_return std::make_shared<SubscriptionFetcher>(std::move(repository), std::move(parser),
                                                      std::move(validator),
                                                      ref.read(foundation::clockProvider));
    });

}  // namespace vesk::profiles

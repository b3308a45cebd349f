/*
 * Runs one import at a time and keeps its outcome as the state. addProfile guards the entry and
 * turns the result of importProfile, a plain return or an exception, into a final state; settle
 * stores that state and publishes the matching notice. The cancel token ties a running fetch to
 * the holder's life.
 */
#include "profiles/add/add_profile_notifier.h"

#include <chrono>

#include "i18n/app_texts.h"
#include "i18n/translations.h"
#include "logging/logger.h"
#include "profiles/add/add_profile_notice.h"
#include "profiles/add/profile_added_signal.h"
#include "profiles/data/profile_providers.h"
#include "profiles/fetch/subscription_fetcher.h"
#include "profiles/links/import_link.h"
#include "profiles/model/profile_failure.h"
#include "providers/providers.h"

namespace vesk::profiles {
namespace {

using State = foundation::AsyncValue<std::optional<ProfileAdded>>;

foundation::Logger notifierLogger() { return foundation::loggerFor<AddProfileNotifier>(); }

// Marked as not returning, so the checks in importProfile need no else branch.
[[noreturn]] void fail(ProfileFailure failure) {
  throw ProfileFailureException(std::move(failure));
}

}  // namespace

QCoro::Task<std::optional<ProfileAdded>> AddProfileNotifier::build() {
  ref().keepAliveFor(std::chrono::seconds(60));
  // Disposal cancels the token of the latest fetch; before the first fetch there is none.
  ref().onDispose([this] {
    notifierLogger().debug("disposing");
    if (cancelToken_ && !cancelToken_->isCancelled()) cancelToken_->cancel();
  });
  co_return std::nullopt;
}

// After a disposal neither the state nor a notice goes out, so an add cut off that way ends
// silently.
void AddProfileNotifier::settle(State state) {
  if (!mounted()) return;
  setState(state);
  // The texts of the current locale; English while they have not loaded.
  const auto loaded = ref().read(i18n::translationsProvider).valueOrNone();
  const auto texts =
      loaded && *loaded ? *loaded : std::make_shared<const i18n::AppTexts>(i18n::englishTable());
  if (auto notice = addProfileNotice(state, *texts))
    ref().read(userNoticesProvider)->publish(*notice);
}

QCoro::Task<void> AddProfileNotifier::addProfile(std::string text) {
  // A call during a running add is dropped without a notice. Nothing is awaited between this check
  // and the loading state, so a second call cannot slip in between.
  if (!mounted() || state().isLoading()) co_return;
  // The element owns this holder: kept so that a dispose during the add frees neither.
  const auto keep = ref().element().shared_from_this();
  // While it is not yet known whether a profile exists, this counts as no and the import goes
  // ahead.
  if (ref().read(hasAnyProfileProvider).valueOr(false)) {
    notifierLogger().warning("rejected import: already authenticated");
    settle(State::failure(
        std::make_exception_ptr(ProfileFailureException(ProfileAlreadyAuthenticated{}))));
    co_return;
  }
  setState(State::loading());
  std::exception_ptr error;
  try {
    co_await importProfile(std::move(text));
  } catch (...) {
    error = std::current_exception();
  }
  // Stands outside the try, so an exception thrown while settling is not taken for a failed
  // import.
  settle(error ? State::failure(error) : State::data(ProfileAdded{}));
}

// Returns normally only after a successful fetch; each refusal leaves as a
// ProfileFailureException.
QCoro::Task<void> AddProfileNotifier::importProfile(std::string text) {
  const auto logger = notifierLogger();
  const auto decoded = parseImportLink(text);
  if (const auto* unsupported = std::get_if<VeskLinkUnsupportedVersion>(&decoded)) {
    logger.warning("rejected import: unsupported cryptolink version 0x" +
                   versionHex(unsupported->version));
    fail(ProfileUnsupportedLinkVersion{});
  }
  if (const auto* rejected = std::get_if<VeskLinkRejected>(&decoded)) {
    logger.warning("rejected import: " + foundation::enumText(rejected->reason));
    fail(ProfileInvalidUrl{});
  }
  const auto url = std::get<VeskLinkDecoded>(decoded).url;
  // Only the host is logged, since the full URL may carry a token.
  logger.debug("adding profile (host: " + hostOrUnknown(url) + ")");

  auto fetcher = co_await ref().readFuture(subscriptionFetcherProvider);
  foundation::CancelToken cancel;
  // Stored before the fetch starts, so that a disposal during the fetch finds it.
  cancelToken_ = cancel;
  const auto result = co_await fetcher->fetchSubscription(
      url, FetchOptions{.sourceToken = trimmedCopy(text), .cancel = cancel});
  if (!result) {
    logger.warning("failed to add profile", foundation::textOf(result.error()));
    fail(result.error());
  }
  logger.info("successfully added profile");
  // The holder may have been disposed during the fetch, hence the check. The signal goes up before
  // addProfile sets the success state.
  if (mounted()) ref().readNotifier(profileAddedSignalProvider)->increment();
}

foundation::AsyncNotifierProvider<AddProfileNotifier> addProfileNotifierProvider(
    "addProfileNotifierProvider", foundation::Lifetime::autoDispose);

}  // namespace vesk::profiles

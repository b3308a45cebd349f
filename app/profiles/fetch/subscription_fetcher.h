#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "clock/clock.h"
#include "http/cancel_token.h"
#include "profiles/data/profile_repository.h"
#include "profiles/fetch/hub_headers.h"
#include "profiles/fetch/profile_parser.h"
#include "profiles/fetch/serial_queue.h"
#include "profiles/fetch/subscription_answer.h"
#include "profiles/parse/config_validator.h"
#include "providers/providers_fwd.h"

namespace vesk::profiles {

// What a fetch carries besides the address.
struct FetchOptions {
  // The import link the address came from (the first import only).
  std::optional<std::string> sourceToken;
  // Sent only when the fetch refreshes a stored profile.
  std::optional<HubSignal> signal;
  std::optional<HubCounters> counters;
  std::optional<foundation::CancelToken> cancel;
};

// Fetches a subscription and stores it: a stored remote profile with that address is refreshed,
// anything else is added. The answer is checked (verdicts, headers, the core's validation) before
// anything is written, so a failure leaves no half-stored profile. Fetches run one after another.
class SubscriptionFetcher {
 public:
  using Done = std::expected<void, ProfileFailure>;

  // `clock` stamps the profiles' last update; the system clock when none is given.
  SubscriptionFetcher(std::shared_ptr<ProfileRepository> repository,
                      std::shared_ptr<ProfileParser> parser,
                      std::shared_ptr<ConfigValidator> validator,
                      std::shared_ptr<foundation::Clock> clock = nullptr);

  QCoro::Task<Done> fetchSubscription(std::string url, FetchOptions options = {});
  // Fetches the standby hub's configuration of `profile` (asking for the standby tier) and seals
  // it in the profile's standby slot; the profile itself is not changed. Refused, with nothing
  // stored, when the service did not serve the standby tier or the configuration dials the same
  // servers as the stored primary one.
  QCoro::Task<Done> fetchStandbyConfig(RemoteProfile profile);

  ProfileRepository& repository() { return *repository_; }
  const ProfileParser& parser() const { return *parser_; }

 private:
  QCoro::Task<Done> refresh(RemoteProfile existing, HubRequest hub, foundation::CancelToken cancel);
  QCoro::Task<Done> add(std::string id, std::string url, std::optional<std::string> sourceToken,
                        foundation::CancelToken cancel);
  QCoro::Task<Done> validateAndStore(std::string id, bool update, std::string content,
                                     RemoteProfile profile);

  std::shared_ptr<ProfileRepository> repository_;
  std::shared_ptr<ProfileParser> parser_;
  std::shared_ptr<ConfigValidator> validator_;
  std::shared_ptr<foundation::Clock> clock_;
  std::shared_ptr<SerialQueue> queue_ = std::make_shared<SerialQueue>();
};

// The stored profile after a refresh answer: a renewal moves its address and token, a new
// fallback-url header its fallback; an answer of the fallback leaves all four as they were.
RemoteProfile applyRefreshAnswer(RemoteProfile profile, const SubscriptionAnswer& answer,
                                 const CryptolinkKeySource& key = appCryptolinkKey());
// The profile of a first import: active, named later by the name rule, with the answer's headers
// and its fallback address when it names one.
RemoteProfile buildNewProfile(std::string id, const SubscriptionAnswer& answer,
                              const CryptolinkKeySource& key = appCryptolinkKey());

extern foundation::FutureProvider<std::shared_ptr<SubscriptionFetcher>> subscriptionFetcherProvider;

}  // namespace vesk::profiles

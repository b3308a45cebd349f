#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "http/app_http_client.h"
#include "http/cancel_token.h"
#include "profiles/fetch/answer_headers.h"
#include "profiles/fetch/hub_headers.h"
#include "profiles/fetch/subscription_answer.h"
#include "profiles/links/cryptolink.h"
#include "profiles/model/profile_entity.h"
#include "profiles/model/profile_failure.h"
#include "providers/providers_fwd.h"

namespace vesk::profiles {

// How much a fetch takes in before it gives up.
struct SubscriptionLimits {
  // The body of a subscription answer.
  qsizetype bodyBytes = 8 * 1024 * 1024;
  // Each nested link's body, and how many nested links one answer may name.
  qsizetype nestedBodyBytes = 1024 * 1024;
  int nestedLinks = 64;
  // Nested links fetched at the same time.
  int nestedWorkers = 4;
  // How long the probe of the local proxy waits for it.
  std::chrono::milliseconds proxyProbe = std::chrono::seconds(5);
};

// A downloaded subscription: the body (nested links expanded) and the answer's headers.
struct DownloadedSubscription {
  std::string content;
  AnswerHeaders headers;
};

// The fetch of a subscription and the rules of its answers: the GET with the app's user agent and
// the hub headers, nested links, the service's verdicts, renewed addresses and the fallback.
// Logs on `profile_parser`; never a whole address, only its host.
class ProfileParser {
 public:
  template <class T>
  using Result = std::expected<T, ProfileFailure>;

  ProfileParser(std::shared_ptr<foundation::AppHttpClient> http, std::string userAgent,
                CryptolinkKeySource key = appCryptolinkKey(), SubscriptionLimits limits = {});

  // "proxy" when forced; else "both" when the core's local proxy takes a connection within the
  // probe's time, "direct" when it does not.
  QCoro::Task<std::string> fetchProxyMode(bool forceProxy = false) const;
  // A GET through the client of `mode` with the user agent, the URL's Basic authorisation and
  // `extraHeaders`; the body is read whole, up to `bodyLimit` bytes (more fails the request).
  QCoro::Task<foundation::HttpResult> subscriptionGet(std::string mode, std::string url,
                                                      foundation::HeaderList extraHeaders,
                                                      foundation::CancelToken cancel,
                                                      qsizetype bodyLimit) const;
  // The body and headers of a 2xx answer. Throws ProfileFailureException(cancelByUser) when
  // cancelled and HttpException for any other failure of the request.
  QCoro::Task<DownloadedSubscription> downloadSubscription(
      std::string url, std::optional<foundation::HeaderList> hubHeaders,
      foundation::CancelToken cancel) const;
  // Each line that is an https address becomes its answer's body (trimmed; empty when that GET
  // fails), four at a time; other lines are trimmed. Lines of plain http are not fetched (they
  // become empty). Throws ProfileFailureException: cancelByUser when cancelled (nothing of a
  // half-done expansion is kept), unexpected for more than `nestedLinks` addresses.
  QCoro::Task<std::string> expandNestedLinks(std::string body,
                                             foundation::CancelToken cancel) const;

  // The answer of `url`, following at most three renewed addresses; an error body becomes
  // subscriptionExpired or accountUnavailable.
  QCoro::Task<Result<SubscriptionAnswer>> fetchFollowingRenewals(
      std::string url, std::optional<std::string> sourceToken, int hop, HubRequest hub,
      foundation::CancelToken cancel) const;
  // The profile's own address, then its fallback address when the first fails in a way the
  // fallback can help with.
  QCoro::Task<Result<SubscriptionAnswer>> fetchWithFallback(RemoteProfile profile, HubRequest hub,
                                                            foundation::CancelToken cancel) const;

  const std::string& userAgent() const { return userAgent_; }
  const CryptolinkKeySource& linkKey() const { return key_; }

 private:
  std::shared_ptr<foundation::AppHttpClient> http_;
  std::string userAgent_;
  CryptolinkKeySource key_;
  SubscriptionLimits limits_;
};

// "Vesk/<version> (<operating system>)": the user agent of subscription requests.
std::string userAgentText(const foundation::AppInfoEntity& appInfo);

// Needs the app information to be resolved already.
extern foundation::Provider<std::shared_ptr<ProfileParser>> profileParserProvider;

}  // namespace vesk::profiles

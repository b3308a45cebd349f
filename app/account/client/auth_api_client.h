#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "account/client/auth_api_exception.h"
#include "http/cancel_token.h"
#include "http/http_client.h"
#include "providers/providers_fwd.h"

namespace vesk::account {

using Json = nlohmann::ordered_json;

// The account service's paths.
inline constexpr char kPowChallengePath[] = "/api/public/pow/challenge";
inline constexpr char kLoginPath[] = "/api/public/login";
inline constexpr char kReauthPath[] = "/api/public/reauth";
inline constexpr char kAccountSubscriptionPath[] = "/api/public/account/subscription";
inline constexpr char kRegisterPath[] = "/api/public/register";
inline constexpr char kResendVerificationPath[] = "/api/public/resend-verification";
inline constexpr char kAccountDeletePath[] = "/api/public/account/delete";

// The one client of the account service: JSON over HTTPS, always direct (never through a proxy,
// also while the tunnel is up), 15 s time-outs, no retry of its own. Every failure of a request is
// an AuthApiException; the public POST endpoints are gated by a proof of work. Holds no state
// between requests, so one client serves every caller at once.
class AuthApiClient {
 public:
  // One request through the client, answering whatever status came (or a transport failure).
  using Send = std::function<QCoro::Task<foundation::HttpResult>(foundation::CancelToken)>;

  // Answers larger than this are not decoded (they count as no JSON object).
  static constexpr qsizetype kLargestAnswer = 1024 * 1024;

  AuthApiClient(QUrl baseUrl, std::string userAgent, foundation::HttpClientSettings settings = {});

  // Runs `send` and gives the answer's JSON object (an empty one when the body is none); throws
  // AuthApiException for a status outside 200-299 or a transport failure (status 0), which is
  // logged with `path`. Cancelling `cancel` fails the request as a transport failure.
  QCoro::Task<Json> authRequest(std::string path, Send send,
                                foundation::CancelToken cancel = {}) const;
  // POST of a JSON object, with the session token as bearer when one is given.
  QCoro::Task<Json> authPost(std::string path, Json body, std::optional<std::string> token = {},
                             foundation::CancelToken cancel = {}) const;
  // GET of the account's subscription link; not gated.
  QCoro::Task<Json> fetchAccountSubscription(std::string token,
                                             foundation::CancelToken cancel = {}) const;
  // A fresh challenge, its nonce, then the POST of `body` with the two added. A challenge harder
  // than kHardestPowDifficulty, or an answer of the wrong shape, fails with AuthAnswerError.
  QCoro::Task<Json> postWithPow(std::string path, Json body, std::optional<std::string> token = {},
                                foundation::CancelToken cancel = {}) const;
  // postWithPow, once more with a fresh challenge when the gate rejected the proof (403 without
  // a code). Every gated endpoint is reached through it.
  QCoro::Task<Json> gatedPost(std::string path, Json body, std::optional<std::string> token = {},
                              foundation::CancelToken cancel = {}) const;

  QUrl urlOf(const std::string& path) const;
  const foundation::HttpClient& http() const { return http_; }

 private:
  QUrl baseUrl_;
  foundation::HttpClient http_;
};

// A member of an answer that must be text when present (null counts as absent); another type
// throws AuthAnswerError.
std::optional<std::string> answerText(const Json& answer, std::string_view key);

// Headers of a request: exactly "Authorization: Bearer <token>" with a token, none without.
foundation::RequestOptions bearerOptions(const std::optional<std::string>& token);

// The client of the build's account service, made once the app information has loaded.
extern foundation::Provider<std::shared_ptr<AuthApiClient>> authApiClientProvider;

}  // namespace vesk::account

/*
 * Sends JSON requests to the account service and turns each reply into a JSON object or an
 * exception. gatedPost goes through postWithPow, which fetches a challenge with authPost, solves
 * it, and posts the body with the proof added. authPost and fetchAccountSubscription only prepare
 * a request; authRequest runs it under a RequestDeadline, collects the streamed body and maps
 * failures. A successful reply that is no JSON object becomes an empty one, so a missing member is
 * noticed by whoever reads it.
 */
#include "account/client/auth_api_client.h"

#include <QTimer>

#include "account/client/account_build_settings.h"
#include "account/client/pow_solver.h"
#include "account/client/retry_after.h"
#include "account/readers/json_readers.h"
#include "directories/app_info.h"
#include "http/app_http_client.h"
#include "http/body_stream.h"
#include "http/trusted_authorities.h"
#include "json/bounded_json.h"
#include "logging/logger.h"
#include "providers/providers.h"

namespace vesk::account {
namespace {

using foundation::CancelToken;
using foundation::HttpFailure;
using foundation::HttpFailureKind;
using foundation::HttpResult;

foundation::Logger logger() { return foundation::loggerFor<AuthApiClient>(); }

// A request's own token: cancelled by the caller's token, or when the whole exchange has taken
// longer than its phases together may (a server that trickles its answer byte by byte).
class RequestDeadline {
 public:
  // The timer needs a running Qt event loop on the creating thread. The caller's cancellation and
  // the timer end in the same token; expired_ is what lets authRequest tell them apart.
  RequestDeadline(const CancelToken& caller, std::chrono::milliseconds limit) {
    callerSubscription_ = caller.whenCancelled([token = token_]() mutable { token.cancel(); });
    if (caller.isCancelled()) token_.cancel();
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      // Set before the cancellation, so code woken by it already finds the reason.
      expired_ = true;
      token_.cancel();
    });
    timer_.start(limit);
  }
  const CancelToken& token() const { return token_; }
  bool expired() const { return expired_; }

 private:
  CancelToken token_;
  foundation::Subscription callerSubscription_;
  QTimer timer_;
  bool expired_ = false;
};

// The decoded body when it is a JSON object, else an empty object.
Json objectOf(const QByteArray& bytes) {
  // The size is tested before parsing, so an oversized body costs no decoding. Malformed text, an
  // array or a bare number ends as an empty object too; postWithPow, for one, then fails on the
  // missing challenge.
  if (bytes.isEmpty() || bytes.size() > AuthApiClient::kLargestAnswer) return Json::object();
  auto decoded = foundation::parseOrderedJson(
      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!decoded || !decoded->is_object()) return Json::object();
  return std::move(*decoded);
}

// A plain struct: std::expected of a QByteArray does not compile as a coroutine's result.
struct AnswerBody {
  QByteArray bytes;
};

// Reads a streamed body, up to kLargestAnswer and one byte more (which marks it as too large).
QCoro::Task<foundation::HttpOutcome<AnswerBody>> readAnswerBody(
    std::shared_ptr<foundation::BodyStream> stream) {
  AnswerBody body;
  while (true) {
    auto chunk = co_await stream->next();
    if (!chunk) co_return std::unexpected(chunk.error());
    if (chunk->end) co_return body;
    body.bytes += chunk->bytes;
    // A body of exactly 1048576 bytes is still accepted. The chunk that crosses the limit stays in
    // the result, since the excess length is what makes objectOf return an empty object.
    if (body.bytes.size() > AuthApiClient::kLargestAnswer) {
      stream->cancel();
      co_return body;
    }
  }
}

// The log line gets the path and the failure kind; the message goes into the exception, with the
// kind standing in when it is empty.
AuthApiException transportFailure(const std::string& path, const HttpFailure& failure) {
  const std::string kind = foundation::enumName(failure.kind);
  logger().debug("auth api transport failure on " + path + ": " + kind);
  return AuthApiException(0, std::nullopt, failure.message.empty() ? kind : failure.message);
}

AuthApiException answerFailure(int status, const Json& body,
                               const foundation::HttpHeaders& headers) {
  // An absent or null code stays nullopt, not an empty string: gatedPost relies on that to
  // recognise a rejected proof.
  auto code = answerText(body, "code");
  auto message = answerText(body, "error");
  return AuthApiException(status, std::move(code), message.value_or("request failed"),
                          parseRetryAfter(headers));
}

// The only repetitions are the gate's and the callers'.
foundation::HttpClientSettings withoutRetries(foundation::HttpClientSettings settings) {
  settings.retries = 0;
  return settings;
}

}  // namespace

AuthApiClient::AuthApiClient(QUrl baseUrl, std::string userAgent,
                             foundation::HttpClientSettings settings)
    : baseUrl_(std::move(baseUrl)),
      http_(
          std::move(userAgent), [] { return std::string("DIRECT"); },
          withoutRetries(std::move(settings))) {}

// The separating slash comes from the path argument, so one trailing slash of the base is dropped:
// "/v1/" and "/api/public/login" give "/v1/api/public/login".
QUrl AuthApiClient::urlOf(const std::string& path) const {
  QUrl url = baseUrl_;
  QString basePath = url.path();
  if (basePath.endsWith('/')) basePath.chop(1);
  url.setPath(basePath + QString::fromStdString(path));
  return url;
}

QCoro::Task<Json> AuthApiClient::authRequest(std::string path, Send send,
                                             CancelToken cancel) const {
  const auto& timeouts = http_.settings().timeouts;
  // One limit covers headers and body together, since the deadline lives until this coroutine
  // ends. With 15 s for each phase, for example, the whole exchange gets 45 s.
  RequestDeadline deadline(cancel, timeouts.connect + timeouts.send + timeouts.receive);
  HttpResult result = co_await send(deadline.token());

  if (!result) {
    HttpFailure failure = result.error();
    // A response attached to badResponse means the service did answer, with a status the client
    // refuses; everything else is a transport failure.
    const bool answered = failure.kind == HttpFailureKind::badResponse && failure.response;
    if (!answered) {
      // The timer works by cancelling the token, so its failure arrives as cancelled and is turned
      // into a time-out here. A caller's cancellation before that keeps its kind.
      if (deadline.expired() && failure.kind == HttpFailureKind::cancelled)
        failure = HttpFailure{.kind = HttpFailureKind::receiveTimeout,
                              .message = "the answer did not arrive in time"};
      throw transportFailure(path, failure);
    }
    const auto& response = *failure.response;
    const Json body = objectOf(response.bytes);
    throw answerFailure(response.statusCode, body, response.headers);
  }

  QByteArray bytes = result->bytes;
  // The body can still break off, time out or be cancelled after the headers came, so the same
  // translation is needed again.
  if (result->stream) {
    auto streamed = co_await readAnswerBody(result->stream);
    if (!streamed) {
      HttpFailure failure = streamed.error();
      if (deadline.expired() && failure.kind == HttpFailureKind::cancelled)
        failure = HttpFailure{.kind = HttpFailureKind::receiveTimeout,
                              .message = "the answer did not arrive in time"};
      throw transportFailure(path, failure);
    }
    bytes = std::move(streamed->bytes);
  }
  co_return objectOf(bytes);
}

QCoro::Task<Json> AuthApiClient::authPost(std::string path, Json body,
                                          std::optional<std::string> token,
                                          CancelToken cancel) const {
  auto options = bearerOptions(token);
  options.setHeader("Content-Type", "application/json");
  // Streaming lets readAnswerBody stop a large answer early.
  options.responseType = foundation::ResponseType::stream;
  const QUrl url = urlOf(path);
  const QByteArray payload = QByteArray::fromStdString(body.dump());
  co_return co_await authRequest(
      path,
      [client = http_, url, options, payload](CancelToken requestCancel) {
        return client.send("POST", url, options, payload, requestCancel);
      },
      cancel);
}

QCoro::Task<Json> AuthApiClient::fetchAccountSubscription(std::string token,
                                                          CancelToken cancel) const {
  auto options = bearerOptions(token);
  options.responseType = foundation::ResponseType::stream;
  const QUrl url = urlOf(kAccountSubscriptionPath);
  co_return co_await authRequest(
      kAccountSubscriptionPath,
      [client = http_, url, options](CancelToken requestCancel) {
        return client.get(url, options, requestCancel);
      },
      cancel);
}

QCoro::Task<Json> AuthApiClient::postWithPow(std::string path, Json body,
                                             std::optional<std::string> token,
                                             CancelToken cancel) const {
  // The challenge is never asked for with the session token.
  const Json answer = co_await authPost(kPowChallengePath, Json::object(), std::nullopt, cancel);
  // This points into answer, which has to stay alive until the value is copied into gated after
  // the search.
  const Json* challenge = jsonMember(answer, "challenge");
  if (!challenge || !challenge->is_string())
    throw AuthAnswerError("the challenge answer's [challenge] is not text");
  const Json* difficulty = jsonMember(answer, "difficulty");
  if (!difficulty || !difficulty->is_number_integer())
    throw AuthAnswerError("the challenge answer's [difficulty] is not an integer");
  // Anything above the hardest difficulty is refused the same way, however large.
  const int bits = difficulty->is_number_unsigned()
                       ? static_cast<int>(std::min<std::uint64_t>(difficulty->get<std::uint64_t>(),
                                                                  kHardestPowDifficulty + 1))
                       : static_cast<int>(std::clamp<std::int64_t>(difficulty->get<std::int64_t>(),
                                                                   0, kHardestPowDifficulty + 1));

  auto nonce = co_await solvePowChallenge(challenge->get<std::string>(), bits, cancel);
  if (!nonce) {
    // Status 0 also keeps gatedPost from making another attempt.
    if (nonce.error() == PowFailure::cancelled)
      throw AuthApiException(0, std::nullopt, "the request was cancelled");
    throw AuthAnswerError("the challenge asks for more than " +
                          std::to_string(kHardestPowDifficulty) + " bits of work");
  }

  // Assigning by key replaces members of the same names should body hold them. The token, withheld
  // from the challenge request, goes out with this POST.
  Json gated = std::move(body);
  gated["pow_challenge"] = *challenge;
  gated["pow_nonce"] = *nonce;
  co_return co_await authPost(std::move(path), std::move(gated), std::move(token), cancel);
}

QCoro::Task<Json> AuthApiClient::gatedPost(std::string path, Json body,
                                           std::optional<std::string> token,
                                           CancelToken cancel) const {
  try {
    // The first attempt takes copies, because a second one needs the arguments intact.
    co_return co_await postWithPow(path, body, token, cancel);
  } catch (const AuthApiException& failure) {
    // A 403 with a code is not about the proof, so a new one would not help. AuthAnswerError is
    // not caught, so a malformed or too hard challenge ends the call at once.
    if (failure.status() != 403 || failure.code()) throw;
  }
  // This runs outside the handler, since C++ forbids co_await inside a catch block. A failure of
  // the second attempt goes to the caller, so at most two challenges are solved.
  logger().debug("gated request rejected (challenge); retrying once with a fresh challenge");
  co_return co_await postWithPow(std::move(path), std::move(body), std::move(token), cancel);
}

std::optional<std::string> answerText(const Json& answer, std::string_view key) {
  const Json* value = jsonMember(answer, key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_string())
    throw AuthAnswerError("the answer's [" + std::string(key) + "] is not text");
  return value->get<std::string>();
}

foundation::RequestOptions bearerOptions(const std::optional<std::string>& token) {
  foundation::RequestOptions options;
  if (token) options.headers.emplace_back("Authorization", "Bearer " + *token);
  return options;
}

foundation::Provider<std::shared_ptr<AuthApiClient>> authApiClientProvider(
    "authApiClientProvider", [](foundation::Ref& ref) {
      // A copy: the value read is a temporary.
      const auto appInfo = ref.read(foundation::appInfoProvider).requireValue();
      foundation::HttpClientSettings settings;
      settings.tls = foundation::appTlsConfiguration();
      return std::make_shared<AuthApiClient>(QUrl(QString::fromUtf8(kAccountServiceUrl)),
                                             foundation::userAgent(appInfo), std::move(settings));
    });

}  // namespace vesk::account

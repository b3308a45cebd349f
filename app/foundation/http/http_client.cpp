/*
 * Runs HTTP requests as coroutines in two layers. perform checks the address, settles the headers
 * and limits, and repeats attempt while the failure is retryable and retries remain. attempt
 * drives one exchange for each hop, follows redirects, and turns the answer into a whole body, a
 * stream or a failure. Requests share the client's immutable configuration, and cancellation is
 * checked around each wait because a token's callback does not fire for an earlier cancel.
 */
#include "http/http_client.h"

#include <charconv>
#include <chrono>

#include <QTimer>

#include "async/wait_list.h"
#include "http/http_exchange.h"
#include "json/bounded_json.h"
#include "logging/logger.h"

namespace vesk::foundation {

// Held by shared pointer and never changed after construction. A running request keeps its own
// reference, so the HttpClient may be destroyed before the request ends.
struct HttpClient::Config {
  std::string userAgent;
  ProxyRuleSource proxyRule;
  HttpClientSettings settings;
};

namespace {

using detail::HttpExchange;

constexpr int kMaxRedirects = 5;
// The body kept with a failed answer; the rest is not read.
constexpr qsizetype kMaxFailureBody = 1024 * 1024;

HttpFailure cancelledFailure() {
  return HttpFailure{.kind = HttpFailureKind::cancelled, .message = "the request was cancelled"};
}

bool isSupportedUrl(const QUrl& url) {
  return url.isValid() && !url.host().isEmpty() &&
         (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// Missing ports count as the scheme's default, so an https address without a port matches the same
// host with 443. Going from http to https on one host is a change of origin.
bool sameOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
             b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

bool isJsonMediaType(const std::optional<std::string>& contentType) {
  if (!contentType) return false;
  // Parameters are cut off and the rest trimmed and lowered: "Application/JSON ; charset=utf-8"
  // becomes "application/json". Without a semicolon find() gives npos and substr keeps the whole
  // text.
  auto type = lowerAscii(contentType->substr(0, contentType->find(';')));
  const auto first = type.find_first_not_of(" \t");
  const auto last = type.find_last_not_of(" \t");
  if (first == std::string::npos) return false;
  type = type.substr(first, last - first + 1);
  // The suffix covers types such as "application/problem+json".
  return type == "application/json" || type.ends_with("+json");
}

// Decodes a JSON answer. A body that says it is JSON and is not fails; any other body is kept as
// a JSON text.
std::optional<std::string> decodeJson(HttpResponse& response) {
  if (response.bytes.isEmpty()) {
    // An empty body is JSON null and no error, whatever its content type says.
    response.json = nullptr;
    return std::nullopt;
  }
  if (!isJsonMediaType(response.headers.value("content-type"))) {
    response.json = response.text().toStdString();
    return std::nullopt;
  }
  auto parsed = parseJson(std::string_view(response.bytes.constData(),
                                           static_cast<std::size_t>(response.bytes.size())));
  // A failed parse is mapped to a discarded value, so one check below covers both ways a parse can
  // report bad input.
  response.json = parsed ? std::move(*parsed) : nlohmann::json(nlohmann::json::value_t::discarded);
  if (response.json.is_discarded()) {
    // Callers that go on to use the response find null and not a discarded value.
    response.json = nullptr;
    return "the answer is not valid JSON";
  }
  return std::nullopt;
}

struct WholeBody {
  QByteArray bytes;
};

// What reading a body does past its limit: keep what came before it, or fail the request.
enum class PastLimit { truncate, fail };

// Reads the body to its end, or to `limit` bytes.
QCoro::Task<HttpOutcome<WholeBody>> readBody(std::shared_ptr<HttpExchange> exchange,
                                             std::int64_t limit, PastLimit pastLimit) {
  QByteArray body;
  while (true) {
    co_await exchange->waitUntil(
        [&exchange] { return exchange->bufferedBody() > 0 || exchange->bodyFinished(); });
    if (const auto& failure = exchange->failure()) co_return std::unexpected(*failure);
    // Nothing buffered and no end means the exchange was closed while waiting; what was read so
    // far is returned as the body.
    if (exchange->bufferedBody() == 0 && !exchange->bodyFinished())
      co_return WholeBody{body};  // closed
    body += exchange->takeBody();
    // With a limit of 100, truncate stops at exactly 100 bytes without waiting for more, while
    // fail accepts a body of 100 and gives up at 101.
    if (body.size() > limit || (pastLimit == PastLimit::truncate && body.size() == limit)) {
      exchange->close();
      if (pastLimit == PastLimit::fail) co_return std::unexpected(bodyTooLargeFailure(limit));
      body.truncate(static_cast<qsizetype>(limit));
      co_return WholeBody{body};
    }
    // The end may be known while bytes are still buffered, so both are checked before the body
    // counts as complete.
    if (exchange->bodyFinished() && exchange->bufferedBody() == 0) co_return WholeBody{body};
  }
}

// The length an answer's head announces for its body, when it announces one that reads.
std::optional<std::int64_t> announcedLength(const HttpHeaders& headers) {
  const auto value = headers.value("content-length");
  if (!value) return std::nullopt;
  std::int64_t length = 0;
  const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), length);
  // The whole value has to be a number that fits: "12abc" and an overflowing length count as not
  // announced. The running cap in readBody or BodyStream then still applies.
  if (error != std::errc{} || end != value->data() + value->size()) return std::nullopt;
  return length;
}

// What one request may take: its body cap and how long each attempt may last.
struct RequestBounds {
  std::int64_t maxBodyBytes;
  std::chrono::milliseconds deadline;
};

HeaderList requestHeaders(const HttpClient::Config& config, const RequestOptions& options) {
  RequestOptions merged;
  merged.setHeader("User-Agent", config.userAgent);
  for (const auto& [name, value] : options.headers) merged.setHeader(name, value);
  return merged.headers;
}

// One attempt: the request, and the redirects it is sent on to, all within the attempt's
// deadline.
QCoro::Task<HttpResult> attempt(std::shared_ptr<const HttpClient::Config> config, QByteArray method,
                                QUrl url, HeaderList headers, QByteArray body,
                                ResponseType responseType, RequestBounds bounds,
                                CancelToken cancel) {
  // Fixed once before the loop, so redirects use up the same time: with 30 seconds, a first hop of
  // 20 leaves 10 for the rest.
  const auto deadline = std::chrono::steady_clock::now() + bounds.deadline;
  for (int redirects = 0;; ++redirects) {
    // A new exchange for each hop. The proxy rule is asked for again here, so a port changed since
    // the last hop is used.
    auto exchange = HttpExchange::create(HttpExchange::Spec{
        .method = method,
        .url = url,
        .headers = headers,
        .body = body,
        .routes = parseProxyRule(config->proxyRule ? config->proxyRule() : "DIRECT"),
        .timeouts = config->settings.timeouts,
        .deadline = deadline,
        .tls = config->settings.tls,
    });
    // The callback must not keep the exchange alive after the request has let go of it.
    std::weak_ptr<HttpExchange> weak = exchange;
    auto cancelSubscription = cancel.whenCancelled([weak] {
      if (auto live = weak.lock()) live->cancel();
    });
    // Subscribing to a cancelled token does nothing, so the flag is checked after it and before
    // anything is sent.
    if (cancel.isCancelled()) co_return std::unexpected(cancelledFailure());
    exchange->start();
    co_await exchange->waitUntil([&exchange] { return exchange->headReady(); });
    if (const auto& failure = exchange->failure()) co_return std::unexpected(*failure);

    const auto& head = exchange->head();
    // The response takes copies from the head, because it can outlive the exchange.
    HttpResponse response{.statusCode = head.statusCode,
                          .reasonPhrase = head.reasonPhrase,
                          .headers = head.headers,
                          .url = url,
                          .responseType = responseType};
    const int status = head.statusCode;
    const bool redirect =
        status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    const auto location = response.headers.value("location");
    // A redirect of another method, or one without a location, is not followed. It goes on to the
    // status check below and ends as a badResponse failure.
    if (redirect && location && (method == "GET" || method == "HEAD")) {
      // The body of a redirect is not read.
      exchange->close();
      // The count is of redirects already followed: five are followed and the sixth fails.
      if (redirects >= kMaxRedirects)
        co_return std::unexpected(HttpFailure{.kind = HttpFailureKind::unknown,
                                              .message = "too many redirects",
                                              .response = std::move(response)});
      // A relative location is resolved against the current address: from /a/b, "c" leads to /a/c.
      const auto next = url.resolved(QUrl(QString::fromStdString(*location)));
      // The first address was checked in perform, but a server can name any scheme in its
      // redirect.
      if (!isSupportedUrl(next))
        co_return std::unexpected(HttpFailure{.kind = HttpFailureKind::unknown,
                                              .message = "redirected to an unsupported address",
                                              .response = std::move(response),
                                              .formatError = true});
      // Credentials meant for one server are not handed to another.
      if (!sameOrigin(url, next))
        std::erase_if(headers,
                      [](const auto& h) { return equalsIgnoringCase(h.first, "authorization"); });
      // The header list changes in place, so a dropped authorization stays dropped even if a later
      // hop leads back to the first server.
      url = next;
      continue;
    }

    if (status < 200 || status >= 300) {
      // An error body has its own limit and is cut there, so a long one does not hide the status.
      // The request's own cap is not used here.
      auto failureBody = co_await readBody(exchange, kMaxFailureBody, PastLimit::truncate);
      if (!failureBody) co_return std::unexpected(failureBody.error());
      response.bytes = std::move(failureBody->bytes);
      // A decoding error is ignored, as the status is already the failure to report; json is then
      // null.
      if (responseType == ResponseType::json) decodeJson(response);
      co_return std::unexpected(
          HttpFailure{.kind = HttpFailureKind::badResponse,
                      .message = "the server answered [" + std::to_string(status) + "]",
                      .response = std::move(response)});
    }

    // A body announced beyond the cap is refused before any of it is read.
    if (const auto length = announcedLength(response.headers);
        length && *length > bounds.maxBodyBytes) {
      exchange->close();
      co_return std::unexpected(bodyTooLargeFailure(bounds.maxBodyBytes, std::move(response)));
    }
    if (responseType == ResponseType::stream) {
      // This attempt's cancel subscription ends with the coroutine, so the stream gets the token
      // and subscribes for itself.
      response.stream = std::make_shared<BodyStream>(exchange, cancel, bounds.maxBodyBytes);
      co_return response;
    }
    // Covers bodies that announce no length or send more than they announced.
    auto fullBody = co_await readBody(exchange, bounds.maxBodyBytes, PastLimit::fail);
    if (!fullBody) co_return std::unexpected(fullBody.error());
    response.bytes = std::move(fullBody->bytes);
    if (responseType == ResponseType::json) {
      if (auto error = decodeJson(response))
        co_return std::unexpected(HttpFailure{.kind = HttpFailureKind::unknown,
                                              .message = *error,
                                              .response = std::move(response),
                                              .formatError = true});
    }
    co_return response;
  }
}

// Parameters are taken by value because the coroutine may still run after the caller's arguments
// are gone.
QCoro::Task<HttpResult> perform(std::shared_ptr<const HttpClient::Config> config, QByteArray method,
                                QUrl url, RequestOptions options, QByteArray body,
                                CancelToken cancel) {
  // Refused before the retry loop, since another attempt could not change the address.
  if (!isSupportedUrl(url))
    co_return std::unexpected(HttpFailure{
        .kind = HttpFailureKind::unknown, .message = "unsupported address", .formatError = true});
  const auto headers = requestHeaders(*config, options);
  // A request's own limits take precedence over the client's. The deadline is a duration here, and
  // each attempt starts it anew.
  const RequestBounds bounds{
      .maxBodyBytes = options.maxBodyBytes.value_or(config->settings.maxBodyBytes),
      .deadline = options.deadline.value_or(config->settings.timeouts.total)};
  // retries counts the repeats already made, so a setting of 2 allows up to three attempts.
  for (int retries = 0;; ++retries) {
    if (cancel.isCancelled()) co_return std::unexpected(cancelledFailure());
    // The response type a request names in its extras holds for each of its attempts.
    const auto responseType = options.requestedResponseType().value_or(ResponseType::json);
    auto result =
        co_await attempt(config, method, url, headers, body, responseType, bounds, cancel);
    // Ends on success, when the retries are used up, or on a failure that a repeat would not help.
    if (result || retries >= config->settings.retries || !isRetryable(result.error()))
      co_return result;

    const auto& failure = result.error();
    std::string reason = enumName(failure.kind);
    if (const auto status = failure.statusCode()) reason += " " + std::to_string(*status);
    // Only the origin is logged, because the path and query can carry tokens.
    loggerFor<HttpClient>().debug("retrying request to [" + loggableOrigin(url) + "] in [" +
                                  std::to_string(config->settings.retryDelay.count()) +
                                  "ms] after [" + reason + "]");
    // Cancelling during the pause ends it early, and the caller gets a cancelled failure in place
    // of the last attempt's.
    if (!co_await waitUnlessCancelled(config->settings.retryDelay, cancel))
      co_return std::unexpected(cancelledFailure());
  }
}

}  // namespace

HttpClient::HttpClient(std::string userAgent, ProxyRuleSource proxyRule,
                       HttpClientSettings settings)
    : config_(std::make_shared<const Config>(
          Config{std::move(userAgent), std::move(proxyRule), std::move(settings)})) {}

QCoro::Task<HttpResult> HttpClient::get(QUrl url, RequestOptions options,
                                        CancelToken cancel) const {
  return perform(config_, "GET", std::move(url), std::move(options), {}, std::move(cancel));
}

QCoro::Task<HttpResult> HttpClient::send(QByteArray method, QUrl url, RequestOptions options,
                                         QByteArray body, CancelToken cancel) const {
  return perform(config_, std::move(method), std::move(url), std::move(options), std::move(body),
                 std::move(cancel));
}

const std::string& HttpClient::userAgent() const { return config_->userAgent; }
const HttpClientSettings& HttpClient::settings() const { return config_->settings; }
std::string HttpClient::currentProxyRule() const {
  // An empty rule function means a direct connection, the same fallback that attempt uses.
  return config_->proxyRule ? config_->proxyRule() : "DIRECT";
}

// Leaves out the user information, path and query, which can hold secrets.
std::string loggableOrigin(const QUrl& url) {
  auto origin = url.scheme().toStdString() + "://" + url.host(QUrl::FullyEncoded).toStdString();
  // port() is -1 when the address names no port, so ":8443" is added when written there but a
  // default port is not made up.
  if (url.port() != -1) origin += ":" + std::to_string(url.port());
  return origin;
}

}  // namespace vesk::foundation

/*
 * Downloads a subscription and turns the answer into a usable configuration or a typed failure.
 * fetchWithFallback runs fetchFollowingRenewals on the profile's address and, for some failures,
 * again on its fallback; every hop calls downloadSubscription, which picks a proxy mode, reads the
 * body and expands nested links. Errors are thrown up to downloadSubscription and become expected
 * values in fetchFollowingRenewals. The parser keeps no state between calls; the workers of one
 * expansion share an Expansion on the heap.
 */
#include "profiles/fetch/profile_parser.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include "async/wait_list.h"
#include "http/body_stream.h"
#include "logging/logger.h"
#include "profiles/config/profile_config_cipher.h"
#include "profiles/fetch/subscription_verdict.h"
#include "profiles/links/import_link.h"
#include "profiles/links/link_address.h"
#include "providers/providers.h"

namespace vesk::profiles {
namespace {

using foundation::CancelToken;
using foundation::HttpFailure;
using foundation::HttpFailureKind;
using foundation::HttpResult;

// Hops count from 0, so downloads at hops 0, 1 and 2 may follow a renewal and the one at hop 3 may
// not: one chain makes at most four downloads.
constexpr int kMaxRenewals = 3;

foundation::Logger parserLogger() { return foundation::namedLogger("profile_parser"); }

// Gives "-" when there is no value, so the log lines keep their shape.
std::string cfRay(const AnswerHeaders& headers) {
  return answerHeaderText(headers, "cf-ray").value_or("-");
}

// The body as UTF-8 text; malformed sequences become replacement characters, as a text
// answer's decoding gives them.
std::string bodyText(const QByteArray& bytes) {
  // Well-formed text is returned byte for byte; only a malformed body takes the round trip through
  // QString.
  std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (isStrictUtf8(text)) return text;
  return QString::fromUtf8(bytes).toStdString();
}

// Reads a streamed body whole; the client fails it past the request's cap.
QCoro::Task<HttpResult> readWhole(HttpResult answer) {
  // A failed answer, or one without a stream, passes through unchanged.
  if (!answer || !answer->stream) co_return answer;
  auto stream = std::move(answer->stream);
  QByteArray body;
  while (true) {
    auto chunk = co_await stream->next();
    if (!chunk) {
      // Copied out of the chunk so that the answer's head can be attached before it is returned.
      HttpFailure failure = chunk.error();
      // A body over the cap is told with the answer's head.
      if (failure.exceededBodyLimit) failure.response = std::move(*answer);
      co_return std::unexpected(std::move(failure));
    }
    if (chunk->end) break;
    body += chunk->bytes;
  }
  answer->bytes = std::move(body);
  co_return answer;
}

// The views point into `body`, which must outlive them. There is always one line more than there
// are newlines: "a\n" gives "a" and "", and an empty body gives one empty line. A '\r' stays at
// the end of its line.
std::vector<std::string_view> splitLines(std::string_view body) {
  std::vector<std::string_view> lines;
  while (true) {
    const auto end = body.find('\n');
    lines.push_back(body.substr(0, end));
    if (end == std::string_view::npos) break;
    body.remove_prefix(end + 1);
  }
  return lines;
}

// The match is exact and runs on the untrimmed line, so a line with leading spaces or an
// upper-case scheme counts as ordinary text and is kept.
bool isHttpsLine(std::string_view line) { return line.starts_with("https://"); }
bool isPlainHttpLine(std::string_view line) { return line.starts_with("http://"); }

// Lines, their results and the next line to take, shared by the workers of one expansion.
struct Expansion {
  // Views into the body held by expandNestedLinks, valid only while that coroutine is running.
  std::vector<std::string_view> lines;
  // One slot per line, written by index, so the order of the lines survives whichever worker
  // finishes first. An unset slot means the line was not completed.
  std::vector<std::optional<std::string>> results;
  // Tested and advanced with no suspension in between, so workers taking turns on one thread
  // cannot claim the same line twice.
  std::size_t next = 0;
  std::string mode;
};

// Whether a TCP connection to 127.0.0.1:`port` opens within `limit`. A refused connection ends
// the wait at once (waiting on the connected signal alone would sit out the whole limit).
QCoro::Task<bool> localProxyAnswers(quint16 port, std::chrono::milliseconds limit) {
  struct Probe {
    bool done = false;
    bool open = false;
    foundation::WaitList waiters;
    void finish(bool connected) {
      // The first outcome wins: a timeout that fires after the connection opened leaves `open`
      // true.
      if (done) return;
      done = true;
      open = connected;
      waiters.wakeAll();
    }
  };
  // Shared with the three callbacks, each of which holds its own reference.
  auto probe = std::make_shared<Probe>();
  QTcpSocket socket;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&socket, &QTcpSocket::connected, [probe] { probe->finish(true); });
  QObject::connect(&socket, &QTcpSocket::errorOccurred, [probe] { probe->finish(false); });
  QObject::connect(&timer, &QTimer::timeout, [probe] { probe->finish(false); });
  timer.start(limit);
  // Started after the signals are connected, so an early error is not missed; if the probe is
  // already done, the loop below does not suspend at all.
  socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
  while (!probe->done) co_await probe->waiters.wait();
  // Drops the connection, or an attempt still pending after a timeout. The result is already
  // fixed, so signals raised here cannot change it.
  socket.abort();
  co_return probe->open;
}

}  // namespace

std::string userAgentText(const foundation::AppInfoEntity& appInfo) {
  return "Vesk/" + appInfo.version + " (" + appInfo.operatingSystem + ")";
}

ProfileParser::ProfileParser(std::shared_ptr<foundation::AppHttpClient> http, std::string userAgent,
                             CryptolinkKeySource key, SubscriptionLimits limits)
    : http_(std::move(http)),
      userAgent_(std::move(userAgent)),
      key_(std::move(key)),
      limits_(limits) {}

QCoro::Task<std::string> ProfileParser::fetchProxyMode(bool forceProxy) const {
  // Forcing skips the probe and so its possible wait.
  if (forceProxy) co_return std::string("proxy");
  const bool open =
      co_await localProxyAnswers(static_cast<quint16>(http_->proxyPort()), limits_.proxyProbe);
  co_return std::string(open ? "both" : "direct");
}

QCoro::Task<HttpResult> ProfileParser::subscriptionGet(std::string mode, std::string url,
                                                       foundation::HeaderList extraHeaders,
                                                       CancelToken cancel,
                                                       qsizetype bodyLimit) const {
  auto options = foundation::downloadRequestOptions(url, foundation::ResponseType::stream,
                                                    userAgent_, extraHeaders);
  // The cap depends on the caller: limits_.bodyBytes for the subscription itself,
  // limits_.nestedBodyBytes for a nested link.
  options.maxBodyBytes = bodyLimit;
  auto answer = co_await http_->client(mode).get(QUrl(QString::fromStdString(url)),
                                                 std::move(options), cancel);
  HttpResult whole = co_await readWhole(std::move(answer));
  co_return whole;
}

QCoro::Task<DownloadedSubscription> ProfileParser::downloadSubscription(
    std::string url, std::optional<foundation::HeaderList> hubHeaders, CancelToken cancel) const {
  const auto mode = co_await fetchProxyMode();
  auto answer = co_await subscriptionGet(mode, url, hubHeaders.value_or(foundation::HeaderList{}),
                                         cancel, limits_.bodyBytes);
  if (!answer) {
    // Tested before the failure is looked at, because a cancelled request also arrives here as a
    // failed answer and must be reported as the user's cancel, not as an HTTP error.
    if (cancel.isCancelled()) throw ProfileFailureException(ProfileCancelByUser{});
    const auto& failure = answer.error();
    if (failure.kind == HttpFailureKind::badResponse && failure.response)
      parserLogger().warning("subscription request answered " +
                             std::to_string(failure.response->statusCode) + " (cf-ray " +
                             cfRay(failure.response->headers) + ")");
    throw foundation::HttpException(failure);
  }
  // Expansion comes before the verdicts are read, so classifySubscriptionError sees the expanded
  // text. The headers stay those of the outer answer; headers of nested answers are dropped.
  std::string content = co_await expandNestedLinks(bodyText(answer->bytes), cancel);
  co_return DownloadedSubscription{std::move(content), std::move(answer->headers)};
}

// Splits the body into lines, lets a few workers fill one result per line, then joins the results
// in the original order. Expansion is one level deep: links inside a nested body are left as text.
QCoro::Task<std::string> ProfileParser::expandNestedLinks(std::string body,
                                                          CancelToken cancel) const {
  auto expansion = std::make_shared<Expansion>();
  expansion->lines = splitLines(body);
  expansion->results.resize(expansion->lines.size());
  // Plain http lines count towards the limit too, although they are not fetched.
  const auto links = std::ranges::count_if(expansion->lines, [](std::string_view line) {
    return isHttpsLine(line) || isPlainHttpLine(line);
  });
  // Refused before anything is fetched: with the default limit, 64 links pass and 65 throw.
  if (links > limits_.nestedLinks)
    throw ProfileFailureException(ProfileUnexpected{
        .error = "the subscription names " + std::to_string(links) + " nested links; at most " +
                 std::to_string(limits_.nestedLinks) + " are read"});
  // A body without links needs no probe. The mode is probed afresh here, not taken over from the
  // download, and then holds for all nested links of this body.
  if (links > 0) expansion->mode = co_await fetchProxyMode();

  // Captures nothing on purpose: a lambda coroutine's captures live in the lambda object, not in
  // the coroutine's frame, so everything needed across a suspension is passed as a parameter.
  auto worker = [](const ProfileParser* parser, std::shared_ptr<Expansion> shared,
                   CancelToken cancel) -> QCoro::Task<void> {
    while (!cancel.isCancelled() && shared->next < shared->lines.size()) {
      const auto index = shared->next++;
      const auto line = shared->lines[index];
      if (isPlainHttpLine(line)) {
        parserLogger().warning("nested link over plain http not fetched (host: " +
                               hostOrUnknown(trimmedCopy(line)) + ")");
        shared->results[index] = std::string();
        continue;
      }
      if (!isHttpsLine(line)) {
        shared->results[index] = trimmedCopy(line);
        continue;
      }
      const auto answer = co_await parser->subscriptionGet(shared->mode, trimmedCopy(line), {},
                                                           cancel, parser->limits_.nestedBodyBytes);
      // Leaves the slot unset; the check after the workers finish discards the whole expansion.
      if (cancel.isCancelled()) break;
      // A redirect may not turn an https link into a plain one.
      if (!answer || answer->url.scheme() != QLatin1String("https")) {
        // One bad link empties its own line and does not fail the subscription.
        shared->results[index] = std::string();
        continue;
      }
      shared->results[index] = trimmedCopy(bodyText(answer->bytes));
    }
  };
  std::vector<QCoro::Task<void>> workers;
  workers.reserve(static_cast<std::size_t>(std::max(limits_.nestedWorkers, 0)));
  // A QCoro task starts running when it is created, so the first worker handles lines up to its
  // first suspending fetch before the second one exists.
  for (int i = 0; i < limits_.nestedWorkers; ++i)
    workers.push_back(worker(this, expansion, cancel));
  // The workers use views into `body`, so they have to finish before this coroutine does.
  for (auto& running : workers) co_await std::move(running);

  // Must stay ahead of the join below, which dereferences every slot, since cancelling can leave
  // some unset.
  if (cancel.isCancelled()) throw ProfileFailureException(ProfileCancelByUser{});
  std::string content;
  content.reserve(body.size());
  for (std::size_t i = 0; i < expansion->results.size(); ++i) {
    if (i > 0) content += '\n';
    content += *expansion->results[i];
  }
  co_return content;
}

QCoro::Task<ProfileParser::Result<SubscriptionAnswer>> ProfileParser::fetchFollowingRenewals(
    std::string url, std::optional<std::string> sourceToken, int hop, HubRequest hub,
    CancelToken cancel) const {
  using Out = Result<SubscriptionAnswer>;
  const auto logger = parserLogger();
  DownloadedSubscription downloaded;
  try {
    downloaded = co_await downloadSubscription(url, hubRequestHeaders(hub), cancel);
  } catch (...) {
    // Whatever was thrown, a cancel included, becomes a failure value here, so callers need no try
    // block for the download.
    co_return Out(std::unexpected(profileFailureOf(std::current_exception())));
  }
  const auto verdict = classifySubscriptionError(downloaded.content, downloaded.headers);
  // The header has precedence; the address inside an expired verdict is used only when the header
  // gives none.
  auto renewal = readNewUrlHeader(downloaded.headers, key_);
  const auto* expired = verdict ? std::get_if<SubscriptionExpiredVerdict>(&*verdict) : nullptr;
  if (!renewal && expired && expired->newUrl)
    renewal = decodeLinkHeader(expired->newUrl, "new_url", key_);
  // A renewal is followed even when this answer already holds a usable configuration. One that
  // names the address just fetched is ignored, which stops a service that keeps repeating its
  // current address from causing a loop.
  if (renewal && renewal->url != url && hop < kMaxRenewals) {
    logger.info("following `new-url` to renewed token (hop " + std::to_string(hop + 1) +
                ", host: " + hostOrUnknown(renewal->url) + ")");
    // The renewal's link text becomes the source token of the next hop, so the final answer
    // carries the link that belongs to its address. The result of that hop, failure included,
    // stands for the whole fetch.
    auto renewed =
        co_await fetchFollowingRenewals(renewal->url, renewal->linkText, hop + 1, hub, cancel);
    co_return renewed;
  }
  const auto ray = cfRay(downloaded.headers);
  // Reached when no renewal was named, when it repeated the current address, or when the hop limit
  // was met.
  if (expired) {
    logger.warning(std::string("subscription expired with no renewal available (") +
                   (expired->legacy ? "legacy 4010" : "verdict") + "; cf-ray " + ray + ")");
    co_return Out(std::unexpected(ProfileSubscriptionExpired{expired->details}));
  }
  if (const auto* unavailable =
          verdict ? std::get_if<SubscriptionUnavailableVerdict>(&*verdict) : nullptr) {
    // Whole seconds are for the log text only; the failure carries retryAfter as it was received.
    std::string retry;
    if (unavailable->retryAfter)
      retry =
          ", retry after " +
          std::to_string(
              std::chrono::duration_cast<std::chrono::seconds>(*unavailable->retryAfter).count()) +
          "s";
    logger.warning("account unavailable (" + unavailable->code + retry + "; cf-ray " + ray + ")");
    co_return Out(std::unexpected(ProfileAccountUnavailable{
        .code = unavailable->code, .retryAfter = unavailable->retryAfter}));
  }
  logger.info("subscription answered with a config (cf-ray " + ray + ")");
  // `url` is the address of this hop, so after a renewal the caller receives the renewed one.
  co_return Out(SubscriptionAnswer{.content = std::move(downloaded.content),
                                   .headers = std::move(downloaded.headers),
                                   .sourceToken = std::move(sourceToken),
                                   .url = std::move(url),
                                   .servedByFallback = false});
}

QCoro::Task<ProfileParser::Result<SubscriptionAnswer>> ProfileParser::fetchWithFallback(
    RemoteProfile profile, HubRequest hub, CancelToken cancel) const {
  auto primary = co_await fetchFollowingRenewals(profile.url, profile.sourceToken, 0, hub, cancel);
  // An expired or unavailable subscription is an answer from the service and a cancel is the
  // user's decision, so none of the three starts a second fetch; every other failure does.
  const auto fallbackHelps = [](const ProfileFailure& failure) {
    return !std::holds_alternative<ProfileAccountUnavailable>(failure) &&
           !std::holds_alternative<ProfileSubscriptionExpired>(failure) &&
           !std::holds_alternative<ProfileCancelByUser>(failure);
  };
  if (primary || !fallbackHelps(primary.error()) || !profile.fallbackUrl ||
      profile.fallbackUrl->empty())
    co_return primary;
  const auto logger = parserLogger();
  logger.info("primary subscription URL failed (" + hostOrUnknown(profile.url) +
              "); attempting fallback (" + hostOrUnknown(*profile.fallbackUrl) + ")");
  // The hop count starts again at 0, so the fallback may follow three renewals of its own.
  auto fallback = co_await fetchFollowingRenewals(*profile.fallbackUrl, profile.fallbackSourceToken,
                                                  0, hub, cancel);
  if (fallback) {
    logger.info("fallback subscription URL succeeded");
    // applyRefreshAnswer reads this flag to keep the stored addresses unchanged.
    fallback->servedByFallback = true;
    co_return fallback;
  }
  // A cancel during the fallback outranks the primary's failure, which would otherwise be reported
  // below.
  if (std::holds_alternative<ProfileCancelByUser>(fallback.error())) co_return fallback;
  logger.warning("fallback URL also failed; surfacing original primary failure");
  co_return primary;
}

// The link key and the limits are the constructor's defaults.
foundation::Provider<std::shared_ptr<ProfileParser>> profileParserProvider(
    "profileParserProvider", [](foundation::Ref& ref) {
      // A copy: the watched value is a temporary.
      const auto appInfo = ref.watch(foundation::appInfoProvider).requireValue();
      return std::make_shared<ProfileParser>(ref.watch(foundation::httpClientProvider),
                                             userAgentText(appInfo));
    });

}  // namespace vesk::profiles

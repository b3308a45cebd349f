/*
 * Fetches a URL into memory under a byte cap, with the cap tested at several points. The request
 * carries it as a limit and a deadline, the declared length is compared before reading, and each
 * chunk is counted before it is appended. Both the client's own limit and the tests here end as
 * the same ResponseTooLarge, so callers see one kind of refusal whichever test hit first.
 */
#include "updates/bounded_fetch.h"

#include <algorithm>
#include <charconv>

#include <QUrl>

#include "http/body_stream.h"
#include "http/request_options.h"

namespace vesk::updates {

namespace {

// The declared body length; -1 when the answer declares none (or none that reads).
std::int64_t declaredLength(const foundation::HttpResponse& response) {
  const auto header = response.headers.value("content-length");
  if (!header) return -1;
  std::int64_t value = -1;
  // The whole header must be a number: "12x" stops early and counts as undeclared, and so does a
  // negative value, which from_chars would accept.
  const auto [end, error] = std::from_chars(header->data(), header->data() + header->size(), value);
  if (error != std::errc() || end != header->data() + header->size() || value < 0) return -1;
  return value;
}

std::string kindWord(foundation::HttpFailureKind kind) {
  using enum foundation::HttpFailureKind;
  switch (kind) {
    case connectionTimeout:
      return "connection timeout";
    case sendTimeout:
      return "send timeout";
    case receiveTimeout:
      return "receive timeout";
    case badCertificate:
      return "bad certificate";
    case badResponse:
      return "bad response";
    case cancelled:
      return "cancelled";
    case connectionError:
      return "connection error";
    case unknown:
      break;
  }
  return "unknown";
}

}  // namespace

std::string ResponseTooLarge::toText() const {
  return "response larger than " + std::to_string(limit) + " bytes";
}

std::chrono::milliseconds fetchDeadline(std::int64_t maxBytes) {
  constexpr std::int64_t kSlowLineBytesPerSecond = 32 * 1024;
  // Whole seconds: a cap of 16 MiB gives 512 seconds plus the minute, 572 in all. A cap under 32
  // KiB, or a negative one, leaves just the minute.
  return std::chrono::minutes(1) +
         std::chrono::seconds(std::max<std::int64_t>(maxBytes, 0) / kSlowLineBytesPerSecond);
}

FetchFailure fetchFailureOf(foundation::HttpFailure failure, std::int64_t maxBytes) {
  // The client reports its body limit as an ordinary failure with a flag; this turns it into the
  // type that carries the cap for the log text.
  if (failure.exceededBodyLimit) return ResponseTooLarge{maxBytes};
  return failure;
}

QCoro::Task<std::expected<foundation::HttpResponse, FetchFailure>> boundedGet(
    const foundation::AppHttpClient& client, std::string url, foundation::CancelToken cancel,
    std::int64_t maxBytes) {
  // A copy: the coroutine must not depend on `client` outliving its first suspension.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const foundation::HttpClient http = client.client("proxy");
  auto options = foundation::downloadRequestOptions(url, foundation::ResponseType::stream);
  options.maxBodyBytes = maxBytes;
  options.deadline = fetchDeadline(maxBytes);
  auto answer =
      co_await http.get(QUrl(QString::fromStdString(url), QUrl::StrictMode), options, cancel);
  if (!answer) co_return std::unexpected(fetchFailureOf(answer.error(), maxBytes));
  // An undeclared length is -1 and passes here; the limit on the body itself then decides.
  if (declaredLength(*answer) > maxBytes) {
    // Nobody will read this body, so its transfer is ended rather than left open.
    if (answer->stream) answer->stream->cancel();
    co_return std::unexpected(FetchFailure(ResponseTooLarge{maxBytes}));
  }
  co_return std::move(*answer);
}

QCoro::Task<FetchOutcome> boundedFetch(const foundation::AppHttpClient& client, std::string url,
                                       foundation::CancelToken cancel, std::int64_t maxBytes) {
  auto answer = co_await boundedGet(client, std::move(url), cancel, maxBytes);
  if (!answer) co_return std::unexpected(answer.error());
  // Shares ownership of the stream with the answer for the length of the read loop.
  const auto stream = answer->stream;
  QByteArray body;
  if (!stream) {
    // An answer read whole by the client (it did not stream): the same cap applies.
    body = answer->bytes;
    if (body.size() > maxBytes) co_return std::unexpected(FetchFailure(ResponseTooLarge{maxBytes}));
    co_return FetchedBody{body};
  }
  for (;;) {
    auto chunk = co_await stream->next();
    // A failure midway drops what was collected, so a caller cannot take a part for the whole.
    if (!chunk) {
      stream->cancel();
      co_return std::unexpected(fetchFailureOf(chunk.error(), maxBytes));
    }
    if (chunk->end) break;
    // Refused before it is kept: the body never holds more than the cap.
    if (body.size() + chunk->bytes.size() > maxBytes) {
      stream->cancel();
      co_return std::unexpected(FetchFailure(ResponseTooLarge{maxBytes}));
    }
    body.append(chunk->bytes);
  }
  co_return FetchedBody{body};
}

namespace {

// Holds the client for the whole fetch: whoever holds the fetcher may drop it meanwhile.
QCoro::Task<FetchOutcome> fetchHolding(std::shared_ptr<const foundation::AppHttpClient> client,
                                       std::string url, foundation::CancelToken cancel,
                                       std::int64_t maxBytes) {
  // The shared pointer is a parameter and so lives in this coroutine's frame; the reference passed
  // on stays valid until the await ends.
  FetchOutcome outcome = co_await boundedFetch(*client, std::move(url), cancel, maxBytes);
  co_return outcome;
}

}  // namespace

FetchBytes boundedFetcher(std::shared_ptr<const foundation::AppHttpClient> client,
                          foundation::CancelToken cancel) {
  // A plain lambda that calls a coroutine. Were it a coroutine itself, its captures would stay in
  // the std::function and be gone if that were destroyed during the fetch.
  return [client = std::move(client), cancel](std::string url, std::int64_t maxBytes) {
    return fetchHolding(client, std::move(url), cancel, maxBytes);
  };
}

std::string updateFailureText(const FetchFailure& failure) {
  if (const auto* tooLarge = std::get_if<ResponseTooLarge>(&failure)) return tooLarge->toText();
  const auto& http = std::get<foundation::HttpFailure>(failure);
  // A status says more than the failure kind, so it is preferred whenever there is one.
  if (const auto status = http.statusCode()) return "HTTP " + std::to_string(*status);
  return kindWord(http.kind);
}

}  // namespace vesk::updates

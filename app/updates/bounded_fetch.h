#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <variant>

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include "http/app_http_client.h"
#include "http/cancel_token.h"
#include "http/http_failure.h"

namespace vesk::updates {

// A body larger than the cap a fetch was given. Its text: "response larger than <limit> bytes".
struct ResponseTooLarge {
  std::int64_t limit = 0;
  bool operator==(const ResponseTooLarge&) const = default;
  std::string toText() const;
};

// Why a bounded fetch gave no body: the HTTP client's failure, or the cap.
using FetchFailure = std::variant<foundation::HttpFailure, ResponseTooLarge>;
// The whole body. (A struct: libstdc++ 12's std::expected of a QByteArray cannot be a coroutine's
// result, its comparison operators recurse.)
struct FetchedBody {
  QByteArray bytes;
};
using FetchOutcome = std::expected<FetchedBody, FetchFailure>;

// A URL and a cap in bytes to the body: what the update checks hand their manifest sources,
// bound to the app's HTTP client and the check's cancellation token.
using FetchBytes = std::function<QCoro::Task<FetchOutcome>(std::string url, std::int64_t maxBytes)>;

// How long a fetch of at most `maxBytes` may take: a minute, and a slow line's time for the bytes
// (32 KiB a second), so a large download has the time it needs and a trickle still ends.
std::chrono::milliseconds fetchDeadline(std::int64_t maxBytes);

// A failure of the client, or the cap when the client refused a body over it.
FetchFailure fetchFailureOf(foundation::HttpFailure failure, std::int64_t maxBytes);

// GETs `url` through the core's local proxy (the client's "proxy" mode) with a streamed body, and
// refuses it when its declared length is above `maxBytes`, before any of the body is read. The
// client holds the body to `maxBytes` and the request to `fetchDeadline`. What the bounded fetch
// and the installer download both begin with.
QCoro::Task<std::expected<foundation::HttpResponse, FetchFailure>> boundedGet(
    const foundation::AppHttpClient& client, std::string url, foundation::CancelToken cancel,
    std::int64_t maxBytes);

// GETs `url` through the core's local proxy (the client's "proxy" mode) and reads the body into
// memory, refusing it when its declared length is above `maxBytes` (before any of it is read) or
// as soon as what arrived passes `maxBytes`. Never answers a partial body.
QCoro::Task<FetchOutcome> boundedFetch(const foundation::AppHttpClient& client, std::string url,
                                       foundation::CancelToken cancel, std::int64_t maxBytes);

// `boundedFetch` bound to a client and a token.
FetchBytes boundedFetcher(std::shared_ptr<const foundation::AppHttpClient> client,
                          foundation::CancelToken cancel);

// The short text the update checks log for a failed fetch: "HTTP <status>" for an answer with a
// status, one word for every other HTTP failure, the cap's own text.
std::string updateFailureText(const FetchFailure& failure);
// What the checks log for a body that arrived but does not read (text, JSON, a manifest).
inline constexpr const char* kUnreadableManifestText = "unreadable manifest";

}  // namespace vesk::updates

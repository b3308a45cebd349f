#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>
#include <QByteArray>

#include "async/subscription.h"
#include "http/cancel_token.h"
#include "http/http_failure.h"

namespace vesk::foundation {

namespace detail {
class HttpExchange;
}

// One read of a streamed body: the next bytes, or its end. (A struct of its own: a task cannot
// yield a std::expected holding a QByteArray or an optional of one, as libstdc++ 12's
// std::expected::operator== recurses on them when QCoro compares coroutine handles.)
struct BodyChunk {
  QByteArray bytes;
  bool end = false;
};

// The body of a streamed answer. The connection stays open while the stream lives; reading pauses
// the server when the reader falls behind. Dropping the stream before its end closes the
// connection. A body that grows past the request's cap fails the read that would pass it.
class BodyStream {
 public:
  BodyStream(std::shared_ptr<detail::HttpExchange> exchange, const CancelToken& cancel,
             std::int64_t maxBodyBytes);
  BodyStream(const BodyStream&) = delete;
  BodyStream& operator=(const BodyStream&) = delete;
  ~BodyStream();

  // The next chunk of the body, or its end; a failure when the answer breaks off, times out or is
  // cancelled.
  QCoro::Task<HttpOutcome<BodyChunk>> next();
  // Stops reading: the connection closes and later reads fail as cancelled (unless the body had
  // already been read to its end).
  void cancel();

 private:
  std::shared_ptr<detail::HttpExchange> exchange_;
  Subscription cancelSubscription_;
  std::int64_t maxBodyBytes_;
};

}  // namespace vesk::foundation

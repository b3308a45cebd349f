/*
 * Hands out a response body chunk by chunk from an exchange it shares with the request.
 * Cancellation reaches the exchange through the token or through cancel(), and destroying the
 * stream closes it.
 */
#include "http/body_stream.h"

#include "http/http_exchange.h"

namespace vesk::foundation {

BodyStream::BodyStream(std::shared_ptr<detail::HttpExchange> exchange, const CancelToken& cancel,
                       std::int64_t maxBodyBytes)
    : exchange_(std::move(exchange)), maxBodyBytes_(maxBodyBytes) {
  std::weak_ptr<detail::HttpExchange> weak = exchange_;
  cancelSubscription_ = cancel.whenCancelled([weak] {
    if (auto exchange = weak.lock()) exchange->cancel();
  });
  // whenCancelled ignores a token that is already cancelled, so that case is handled here.
  if (cancel.isCancelled()) exchange_->cancel();
}

BodyStream::~BodyStream() { exchange_->close(); }

QCoro::Task<HttpOutcome<BodyChunk>> BodyStream::next() {
  // The stream may go away while this waits; the exchange may not.
  auto exchange = exchange_;
  const auto limit = maxBodyBytes_;
  co_await exchange->waitUntil(
      [&exchange] { return exchange->bufferedBody() > 0 || exchange->bodyFinished(); });
  // A failure wins over bytes still in the buffer.
  if (const auto& failure = exchange->failure()) co_return std::unexpected(*failure);
  if (exchange->bufferedBody() > 0) {
    auto bytes = exchange->takeBody();
    // The total is checked after taking: with a cap of 100, 80 bytes pass, and a further 30 make
    // 110, so that chunk is dropped and the read fails.
    if (exchange->bodyTaken() > limit) {
      exchange->close();
      co_return std::unexpected(bodyTooLargeFailure(limit));
    }
    co_return BodyChunk{.bytes = std::move(bytes)};
  }
  if (exchange->bodyFinished()) co_return BodyChunk{.end = true};
  // Neither bytes nor an end means the wait was ended by closing the exchange.
  co_return std::unexpected(
      HttpFailure{.kind = HttpFailureKind::cancelled, .message = "the body stream was closed"});
}

void BodyStream::cancel() {
  exchange_->cancel();
  cancelSubscription_.cancel();
}

}  // namespace vesk::foundation

/*
 * Drives one HTTP request over a socket as a state machine moved on by Qt signals and two timers.
 * `start` checks the request head, arms the timers and connects, and the handlers look at `phase_`
 * to decide what a signal means. Bytes gather in `input_` until the head is parsed, then pass
 * through the decoder into `body_`, which `takeBody` empties so that reading can go on. An
 * exchange that has started ends through `fail`, `finishBody` or `close`: each sets `done`, stops
 * both timers, drops the socket and wakes the waiting coroutines.
 */
#include "http/http_exchange.h"

#include <algorithm>

#include <QSslSocket>

namespace vesk::foundation::detail {
namespace {

// Qt stops reading from the system once this much waits in the socket, so a reader that pauses
// also pauses the server.
constexpr qint64 kSocketReadBuffer = 64 * 1024;

// The failures after which the next route is tried: nothing could be reached at that address.
bool isUnreachable(QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::NetworkError:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::shared_ptr<HttpExchange> HttpExchange::create(Spec spec) {
  // Deleted from the event loop: the last holder may let go inside one of the socket's signals.
  return std::shared_ptr<HttpExchange>(new HttpExchange(std::move(spec)),
                                       [](HttpExchange* exchange) { exchange->deleteLater(); });
}

HttpExchange::HttpExchange(Spec spec) : spec_(std::move(spec)) {
  // `route()` indexes this list without a check, starting at 0, so it must hold at least one
  // entry.
  if (spec_.routes.empty()) spec_.routes.push_back(ProxyRoute{});
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &HttpExchange::onTimeout);
  deadlineTimer_.setSingleShot(true);
  connect(&deadlineTimer_, &QTimer::timeout, this, &HttpExchange::onDeadline);
}

HttpExchange::~HttpExchange() {
  // The socket is a child object and is destroyed after this class's members, so a signal it sends
  // while closing must no longer reach the handlers.
  if (socket_) socket_->disconnect(this);
}

void HttpExchange::start() {
  if (phase_ != Phase::idle) return;
  // A request that cannot be written fails before anything is sent.
  if (auto head =
          wire::requestHead(spec_.method, spec_.url, spec_.headers, spec_.body.size(), false);
      !head) {
    // The `true` marks a format error, which `isRetryable` turns down: the same request would fail
    // again.
    fail(HttpFailureKind::unknown, head.error(), true);
    return;
  }
  phase_ = Phase::connecting;
  startTimer(spec_.timeouts.connect);
  if (spec_.deadline) {
    // Rounded up so that the timer does not fire before the deadline: 0.4 ms left becomes 1 ms. A
    // deadline already past gives 0, and the time-out comes on the next turn of the event loop.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        *spec_.deadline - std::chrono::steady_clock::now());
    deadlineTimer_.start(std::max(left, std::chrono::milliseconds(0)));
  }
  connectRoute();
}

// Opens a fresh socket for the current route. The connect timer is not restarted here, so every
// route tried, the tunnel and the handshake share the one connect time-out set in `start`.
void HttpExchange::connectRoute() {
  releaseSocket();
  socket_ = new QSslSocket(this);
  auto tls = spec_.tls.value_or(QSslConfiguration::defaultConfiguration());
  // Offers the server HTTP/1.1 alone during the handshake, so that it does not choose HTTP/2,
  // whose binary frames the head parser could not read.
  tls.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
  socket_->setSslConfiguration(tls);
  socket_->setReadBufferSize(kSocketReadBuffer);
  connect(socket_, &QSslSocket::connected, this, &HttpExchange::onConnected);
  connect(socket_, &QSslSocket::encrypted, this, &HttpExchange::onEncrypted);
  connect(socket_, &QSslSocket::readyRead, this, &HttpExchange::onReadyRead);
  connect(socket_, &QSslSocket::bytesWritten, this, &HttpExchange::onBytesWritten);
  connect(socket_, &QSslSocket::encryptedBytesWritten, this, &HttpExchange::onBytesWritten);
  connect(socket_, &QSslSocket::errorOccurred, this, &HttpExchange::onError);
  connect(socket_, &QSslSocket::sslErrors, this, &HttpExchange::onSslErrors);
  connect(socket_, &QSslSocket::disconnected, this, &HttpExchange::onClosed);

  const auto host = spec_.url.host(QUrl::EncodeUnicode);
  const auto port = static_cast<quint16>(spec_.url.port(isHttps() ? 443 : 80));
  if (!route().isDirect()) {
    socket_->connectToHost(QString::fromStdString(route().host),
                           static_cast<quint16>(route().port));
  } else if (isHttps()) {
    socket_->connectToHostEncrypted(host, port);
  } else {
    socket_->connectToHost(host, port);
  }
}

void HttpExchange::releaseSocket() {
  if (!socket_) return;
  // Disconnected first because `abort` can emit `disconnected`, which would run `onClosed` again.
  // `deleteLater` is needed as this is often called from inside one of the socket's own signals.
  socket_->disconnect(this);
  socket_->abort();
  socket_->deleteLater();
  socket_ = nullptr;
}

void HttpExchange::onConnected() {
  if (phase_ != Phase::connecting) return;
  if (route().isDirect() && isHttps()) {
    phase_ = Phase::handshaking;  // connectToHostEncrypted goes on with the handshake
  } else if (isHttps()) {
    phase_ = Phase::tunnelling;
    socket_->write(wire::connectHead(spec_.url));
  } else {
    sendRequest();
  }
}

void HttpExchange::onEncrypted() {
  if (phase_ == Phase::handshaking) sendRequest();
}

void HttpExchange::onReadyRead() {
  if (phase_ == Phase::tunnelling) {
    readTunnelAnswer();
  } else if (phase_ == Phase::sending || phase_ == Phase::receiving) {
    readAnswer(false);
  }
}

void HttpExchange::readTunnelAnswer() {
  input_ += socket_->readAll();
  const auto end = wire::headEnd(input_);
  // The limit counts bytes, however many of them one read brings.
  if ((end < 0 ? input_.size() : end) > wire::kMaxHeadSize) {
    fail(HttpFailureKind::connectionError, "the proxy sent an overlong answer");
    return;
  }
  if (end < 0) return;
  const auto answer =
      wire::parseResponseHead(std::string_view(input_.constData(), static_cast<std::size_t>(end)));
  if (!answer) {
    fail(HttpFailureKind::connectionError, "the proxy sent a malformed answer");
    return;
  }
  if (answer->statusCode / 100 != 2) {
    fail(HttpFailureKind::connectionError,
         "the proxy refused the tunnel [" + std::to_string(answer->statusCode) + "]");
    return;
  }
  // The buffer is used again for the server's answer, so nothing of the proxy's may stay in it.
  input_.clear();
  phase_ = Phase::handshaking;
  // The socket was connected to the proxy's host; without this the certificate would be checked
  // against the proxy's name instead of the server's.
  socket_->setPeerVerifyName(spec_.url.host(QUrl::EncodeUnicode));
  socket_->startClientEncryption();
}

void HttpExchange::sendRequest() {
  // A proxy that gets a plain http request needs the full URL in the request line. Through a
  // tunnel or on a direct route the path form is used. As the form depends on the route, the head
  // is built here again and not kept from `start`.
  const bool absoluteForm = !route().isDirect() && !isHttps();
  auto head =
      wire::requestHead(spec_.method, spec_.url, spec_.headers, spec_.body.size(), absoluteForm);
  if (!head) {
    fail(HttpFailureKind::unknown, head.error(), true);
    return;
  }
  phase_ = Phase::sending;
  startTimer(spec_.timeouts.send);
  socket_->write(*head + spec_.body);
}

void HttpExchange::onBytesWritten() {
  if (phase_ != Phase::sending) return;
  // With TLS, written bytes first wait as plain text and then as encrypted data, so both counts
  // must reach zero before the wait for the answer begins.
  if (socket_->bytesToWrite() > 0 || socket_->encryptedBytesToWrite() > 0) return;
  phase_ = Phase::receiving;
  startTimer(spec_.timeouts.receive);
  readAnswer(false);
}

bool HttpExchange::readHead() {
  auto start = headReader_.read(input_, spec_.method);
  if (!start) {
    fail(HttpFailureKind::unknown, start.error());
    return false;
  }
  if (!*start) return false;
  head_ = std::move((*start)->head);
  decoder_ = std::move((*start)->decoder);
  headReady_ = true;
  // A server may answer before it has read the whole request. From here `onBytesWritten` does
  // nothing and the receive time-out applies.
  if (phase_ == Phase::sending) phase_ = Phase::receiving;
  return true;
}

void HttpExchange::readAnswer(bool all) {
  if (!socket_ || ended() || bodyFinished_) return;
  bool progressed = false;
  if (!headReady_) {
    const auto data = socket_->readAll();
    if (!data.isEmpty()) {
      input_ += data;
      // While the request is still being written, a partial head leaves the send time-out running.
      if (phase_ == Phase::receiving) startTimer(spec_.timeouts.receive);
    }
    if (!readHead()) return;
    progressed = true;
    // Body bytes that came with the head.
    const auto withHead = std::exchange(input_, {});
    if (auto fed = decoder_->feed(withHead, body_); !fed) {
      fail(HttpFailureKind::unknown, "malformed answer body: " + fed.error());
      return;
    }
  }
  while (!decoder_->finished()) {
    // With 200 KiB buffered, a normal read takes at most 56 KiB more. With `all`, reads of up to
    // 64 KiB go on until the socket is empty.
    const auto room = all ? kSocketReadBuffer : kBodyBufferLimit - body_.size();
    if (room <= 0) break;
    auto data = socket_->read(room);
    if (data.isEmpty()) break;
    progressed = true;
    if (auto fed = decoder_->feed(data, body_); !fed) {
      fail(HttpFailureKind::unknown, "malformed answer body: " + fed.error());
      return;
    }
  }
  if (decoder_->finished()) {
    finishBody();
    return;
  }
  // The timer waits for the server only while there is room for what it sends.
  if (body_.size() >= kBodyBufferLimit) {
    timer_.stop();
  } else if (progressed || !timer_.isActive()) {
    startTimer(spec_.timeouts.receive);
  }
  if (progressed) changed();
}

QByteArray HttpExchange::takeBody() {
  // Emptied before `readAnswer` runs, since that call appends to `body_` and measures the free
  // room by its size.
  auto taken = std::exchange(body_, {});
  bodyTaken_ += taken.size();
  if (phase_ == Phase::receiving && !ended()) readAnswer(false);
  return taken;
}

void HttpExchange::finishBody() {
  // Bytes still in `body_` stay available to `takeBody`, and `ended()` remains false, so waiting
  // code has to test `bodyFinished()` as well.
  bodyFinished_ = true;
  phase_ = Phase::done;
  timer_.stop();
  deadlineTimer_.stop();
  releaseSocket();
  changed();
}

void HttpExchange::onSslErrors(const QList<QSslError>& errors) {
  // The errors are not ignored, so the handshake goes on to fail; `onError` then uses these texts
  // for the `badCertificate` message.
  for (const auto& error : errors) sslErrors_.push_back(error.errorString().toStdString());
}

void HttpExchange::onError(QAbstractSocket::SocketError error) {
  if (ended() || phase_ == Phase::done) return;
  if (error == QAbstractSocket::RemoteHostClosedError) {
    // A close by the server can be the regular end of an answer, so `onClosed` decides whether it
    // is a failure.
    onClosed();
    return;
  }
  // The rule's next route is taken only when this proxy cannot be reached at all.
  if (phase_ == Phase::connecting && !route().isDirect() && routeIndex_ + 1 < spec_.routes.size() &&
      isUnreachable(error)) {
    // With the routes proxy then direct, a refused proxy connection moves the index from 0 to 1.
    // An unreachable direct route fails at once, whatever follows it.
    ++routeIndex_;
    connectRoute();
    return;
  }
  if (error == QAbstractSocket::SslHandshakeFailedError && !sslErrors_.empty()) {
    std::string message;
    for (const auto& text : sslErrors_) message += (message.empty() ? "" : "; ") + text;
    fail(HttpFailureKind::badCertificate, message);
    return;
  }
  // The text is read before `fail` runs, which sets `socket_` to null.
  fail(HttpFailureKind::connectionError, socket_->errorString().toStdString());
}

void HttpExchange::onClosed() {
  if (ended() || phase_ == Phase::done || !socket_) return;
  if (phase_ == Phase::sending || phase_ == Phase::receiving) {
    // The socket is about to be dropped, so the rest is read past the buffer limit. This may
    // itself finish or fail the exchange, hence the check that follows.
    readAnswer(true);
    if (ended() || bodyFinished_) return;
    if (headReady_) {
      if (auto finished = decoder_->finishAtClose(); !finished) {
        fail(HttpFailureKind::connectionError, finished.error());
      } else {
        finishBody();
      }
      return;
    }
    fail(HttpFailureKind::connectionError, "the server closed the connection without answering");
    return;
  }
  fail(HttpFailureKind::connectionError, "the connection closed while it was being set up");
}

void HttpExchange::onTimeout() {
  switch (phase_) {
    case Phase::connecting:
    case Phase::tunnelling:
    case Phase::handshaking:
      fail(HttpFailureKind::connectionTimeout, "the connection timed out");
      break;
    case Phase::sending:
      fail(HttpFailureKind::sendTimeout, "sending the request timed out");
      break;
    case Phase::receiving:
      fail(HttpFailureKind::receiveTimeout, "receiving the answer timed out");
      break;
    default:
      break;
  }
}

void HttpExchange::onDeadline() {
  if (ended() || phase_ == Phase::done) return;
  const auto message = "the request did not complete in time";
  switch (phase_) {
    case Phase::connecting:
    case Phase::tunnelling:
    case Phase::handshaking:
      fail(HttpFailureKind::connectionTimeout, message);
      break;
    case Phase::sending:
      fail(HttpFailureKind::sendTimeout, message);
      break;
    default:
      fail(HttpFailureKind::receiveTimeout, message);
      break;
  }
}

void HttpExchange::startTimer(std::chrono::milliseconds timeout) { timer_.start(timeout); }

void HttpExchange::cancel() {
  // A finished body that has not been taken yet can still be cancelled.
  if (ended() || (bodyFinished_ && body_.isEmpty())) return;
  fail(HttpFailureKind::cancelled, "the request was cancelled");
}

void HttpExchange::close() {
  if (ended()) return;
  closed_ = true;
  phase_ = Phase::done;
  timer_.stop();
  deadlineTimer_.stop();
  releaseSocket();
  changed();
}

void HttpExchange::fail(HttpFailureKind kind, std::string message, bool formatError) {
  // The first failure is kept; later ones are dropped.
  if (failure_) return;
  failure_ = HttpFailure{.kind = kind, .message = std::move(message), .formatError = formatError};
  phase_ = Phase::done;
  timer_.stop();
  deadlineTimer_.stop();
  releaseSocket();
  changed();
}

// `ready` is tested again after each wake-up, as `changed` wakes every waiter whatever happened.
// The caller must keep the exchange alive until the task ends.
QCoro::Task<void> HttpExchange::waitUntil(std::function<bool()> ready) {
  while (!ended() && !ready()) co_await waiters_.wait();
}

}  // namespace vesk::foundation::detail

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QAbstractSocket>
#include <QObject>
#include <QSslError>
#include <QTimer>
#include <QUrl>

#include "async/wait_list.h"
#include "http/http_client_settings.h"
#include "http/http_failure.h"
#include "http/http_wire.h"
#include "http/proxy_rule.h"

class QSslSocket;

namespace vesk::foundation::detail {

// One request and its answer on a connection of its own. Event-driven: it tries the routes in
// order, sets up a proxy tunnel and TLS as needed, writes the request, reads the head and then
// the body into a bounded buffer that the reader drains. Every phase has its time-out, and the
// whole exchange ends at its deadline. Coroutines wait on it with `waitUntil`.
class HttpExchange : public QObject {
 public:
  struct Spec {
    QByteArray method;
    QUrl url;
    HeaderList headers;
    QByteArray body;
    std::vector<ProxyRoute> routes;
    HttpTimeouts timeouts;
    // When the exchange fails however far it got (an attempt's deadline, shared by its
    // redirects).
    std::optional<std::chrono::steady_clock::time_point> deadline;
    std::optional<QSslConfiguration> tls;
  };

  // Reading from the connection pauses while this much body waits for the reader.
  static constexpr qsizetype kBodyBufferLimit = 256 * 1024;

  static std::shared_ptr<HttpExchange> create(Spec spec);
  ~HttpExchange() override;

  void start();
  // Fails the exchange as cancelled, unless its body has already been read to the end.
  void cancel();
  // Ends the exchange without a failure: the rest of the answer is not wanted.
  void close();

  bool headReady() const { return headReady_; }
  const wire::ResponseHead& head() const { return head_; }
  const std::optional<HttpFailure>& failure() const { return failure_; }
  // The whole body has arrived (some of it may still wait in the buffer).
  bool bodyFinished() const { return bodyFinished_; }
  qsizetype bufferedBody() const { return body_.size(); }
  bool ended() const { return failure_.has_value() || closed_; }
  // Takes the buffered body and lets reading go on.
  QByteArray takeBody();
  // The body bytes taken so far.
  std::int64_t bodyTaken() const { return bodyTaken_; }

  // Waits until `ready` holds, the exchange fails or it is closed.
  QCoro::Task<void> waitUntil(std::function<bool()> ready);

 private:
  enum class Phase { idle, connecting, tunnelling, handshaking, sending, receiving, done };

  explicit HttpExchange(Spec spec);
  const ProxyRoute& route() const { return spec_.routes[routeIndex_]; }
  bool isHttps() const { return spec_.url.scheme() == QLatin1String("https"); }

  void connectRoute();
  void onConnected();
  void onEncrypted();
  void onReadyRead();
  void onBytesWritten();
  void onError(QAbstractSocket::SocketError error);
  void onSslErrors(const QList<QSslError>& errors);
  void onClosed();
  void onTimeout();
  void onDeadline();

  void readTunnelAnswer();
  void sendRequest();
  // Moves what the connection holds into the head and the body buffer; `all` ignores the limit.
  void readAnswer(bool all);
  bool readHead();
  void startTimer(std::chrono::milliseconds timeout);
  void fail(HttpFailureKind kind, std::string message, bool formatError = false);
  void finishBody();
  void releaseSocket();
  void changed() { waiters_.wakeAll(); }

  Spec spec_;
  Phase phase_ = Phase::idle;
  std::size_t routeIndex_ = 0;
  QSslSocket* socket_ = nullptr;
  QTimer timer_;
  QTimer deadlineTimer_;
  QByteArray input_;
  wire::HeadReader headReader_;
  bool headReady_ = false;
  wire::ResponseHead head_;
  std::optional<wire::BodyDecoder> decoder_;
  QByteArray body_;
  std::int64_t bodyTaken_ = 0;
  bool bodyFinished_ = false;
  bool closed_ = false;
  std::optional<HttpFailure> failure_;
  std::vector<std::string> sslErrors_;
  WaitList waiters_;
};

}  // namespace vesk::foundation::detail

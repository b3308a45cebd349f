// The plain HTTP proxy on the mixed port while the core runs.
#include <sys/socket.h>
#include <unistd.h>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

#include "core_test_support.h"
#include "event_loop.h"

namespace vesk::standin_core::testing {
namespace {

// Answers one fixed page and remembers the last request head it got.
class PageServer {
 public:
  // The head is stored before the page is sent, so a client that has read the whole page is sure
  // to find its own request in head().
  PageServer()
      : server_([this](int fd) {
          std::string head;
          char buffer[4096];
          // A request head may arrive in pieces, so the search covers everything received so far.
          // A result of 0 means the client closed and a negative one an error; either way no page
          // is sent and the stored head stays as it was.
          while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            head.append(buffer, static_cast<std::size_t>(got));
          }
          {
            std::lock_guard lock(mutex_);
            head_ = head;
          }
          // Content-Length has to match the body, and hello is 5 bytes long.
          const std::string page =
              "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
          ::send(fd, page.data(), page.size(), MSG_NOSIGNAL);
        }) {}

  std::uint16_t port() const { return server_.port(); }
  // Returns a copy taken under the lock, since the server's handler may be storing another head
  // meanwhile.
  std::string head() {
    std::lock_guard lock(mutex_);
    return head_;
  }

 private:
  std::mutex mutex_;
  std::string head_;
  // Declared last, so it is built after the mutex and the string that its handler uses, and
  // destroyed before them.
  LoopbackServer server_;
};

class CoreProxyTest : public CoreFixture {
 protected:
  // The settings have to reach the core before the start, because the start is what opens the
  // proxy on the port they name.
  void startWithProxy() {
    launch();
    ncore::CoreInfoResponse answer;
    ASSERT_TRUE(
        connection->settings(R"({"mixed-port":)" + std::to_string(mixedPort) + "}", &answer).ok());
    ASSERT_TRUE(connection->start(twoProxyConfig(open.port(), closedPort), "Home", &answer).ok());
    ASSERT_EQ(answer.messagetype(), ncore::EMPTY) << answer.message();
  }

  // Chosen when the fixture object is built. Gtest builds a new one for each test, so the port is
  // fixed within a test and not shared through the fixture with the next.
  std::uint16_t mixedPort = freePort();
};

TEST_F(CoreProxyTest, ConnectRequestsAreTunnelled) {
  LoopbackServer echo(LoopbackServer::echo);
  startWithProxy();
  const int fd = connectLoopback(mixedPort);
  ASSERT_GE(fd, 0);
  // The word after the blank line is sent together with the request, before the tunnel is
  // confirmed. The proxy must pass such bytes on: the echo server returns them, and they have to
  // follow the 200 head.
  const std::string request = "CONNECT 127.0.0.1:" + std::to_string(echo.port()) +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nearly";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);  // the tunnel still carries the answer back
  // The request is already out, so nothing more is sent and the call serves only to read the
  // answer.
  const std::string answer = sendAndRead(fd, "");
  ::close(fd);
  EXPECT_EQ(answer, "HTTP/1.1 200 Connection established\r\n\r\nearly");
}

TEST_F(CoreProxyTest, AbsoluteUriRequestsGoToTheServerInOriginForm) {
  PageServer page;
  startWithProxy();
  const int fd = connectLoopback(mixedPort);
  ASSERT_GE(fd, 0);
  const std::string origin = "127.0.0.1:" + std::to_string(page.port());
  const std::string answer =
      sendAndRead(fd, "GET http://" + origin + "/path?q=1 HTTP/1.1\r\nHost: " + origin +
                          "\r\nProxy-Connection: keep-alive\r\nProxy-Authorization: x\r\n"
                          "Accept: */*\r\n\r\n");
  ::close(fd);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
  EXPECT_TRUE(answer.ends_with("\r\n\r\nhello"));
  EXPECT_EQ(page.head(), "GET /path?q=1 HTTP/1.1\r\nHost: " + origin +
                             "\r\nAccept: */*\r\nConnection: close\r\n\r\n");
}

TEST_F(CoreProxyTest, TheAppsHttpClientGetsThroughIt) {
  PageServer page;
  startWithProxy();
  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "localhost", mixedPort));
  // The caller has to delete the reply. Declared after the manager, it is destroyed before it.
  std::unique_ptr<QNetworkReply> reply(
      manager.get(QNetworkRequest(QUrl(QString("http://127.0.0.1:%1/status").arg(page.port())))));
  // Qt delivers network results through the event loop, so the loop has to turn while the test
  // waits; a plain blocking wait in this thread would not see the reply finish.
  ASSERT_TRUE(vesk::testing::spinUntil([&] { return reply->isFinished(); }));
  EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
  EXPECT_EQ(reply->readAll().toStdString(), "hello");
  EXPECT_TRUE(page.head().starts_with("GET /status HTTP/1.1\r\n"));
}

TEST_F(CoreProxyTest, BadRequestsGetAnErrorAnswer) {
  startWithProxy();
  // In order: a scheme the proxy does not forward, a target without a host, a line that is no
  // request, and a CONNECT target without a port. The last one is well formed and fails only on
  // connecting, hence 502 and not 400.
  const struct {
    std::string request;
    std::string status;
  } cases[] = {
      {"GET https://example.test/ HTTP/1.1\r\n\r\n", "HTTP/1.1 501 Not Implemented\r\n"},
      {"GET /relative HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
      {"hello\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
      {"CONNECT nowhere HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
      {"CONNECT 127.0.0.1:" + std::to_string(closedPort) + " HTTP/1.1\r\n\r\n",
       "HTTP/1.1 502 Bad Gateway\r\n"},
  };
  // Each request gets its own connection, so no case depends on what the proxy did after the one
  // before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const int fd = connectLoopback(mixedPort);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(sendAndRead(fd, c.request).starts_with(c.status));
    ::close(fd);
  }
}

TEST_F(CoreProxyTest, TheProxyListensOnlyWhileStartedAndCountsTraffic) {
  LoopbackServer echo(LoopbackServer::echo);
  launch();
  // Launching the core does not open the proxy yet; connectLoopback reports the failed connection
  // as -1. The same check after the stop shows that the port is given up again.
  EXPECT_EQ(connectLoopback(mixedPort), -1);
  ncore::CoreInfoResponse answer;
  ASSERT_TRUE(
      connection->settings(R"({"mixed-port":)" + std::to_string(mixedPort) + "}", &answer).ok());
  ASSERT_TRUE(connection->start(twoProxyConfig(open.port(), closedPort), "Home", &answer).ok());
  auto stats = std::make_unique<StreamReader<ncore::SystemInfo>>(
      connection->context(), [&](grpc::ClientContext& c) {
        return connection->core().GetSystemInfoStream(&c, ncommon::Empty());
      });
  const int fd = connectLoopback(mixedPort);
  ASSERT_GE(fd, 0);
  // The ten digits go up through the tunnel and the echo brings ten back, so both totals must
  // reach 10. Asking for at least 10 leaves room for anything counted besides them.
  const std::string request =
      "CONNECT 127.0.0.1:" + std::to_string(echo.port()) + " HTTP/1.1\r\n\r\n0123456789";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);
  sendAndRead(fd, "");
  ::close(fd);
  // The totals come in periodic messages, so the first one may be older than the transfer. The
  // connection is closed by now, and its bytes must still be in the totals.
  const auto counted = stats->waitFor([](const ncore::SystemInfo& info) {
    return info.uplinktotal() >= 10 && info.downlinktotal() >= 10;
  });
  EXPECT_TRUE(counted.has_value());

  ASSERT_TRUE(connection->stop(&answer).ok());
  EXPECT_EQ(connectLoopback(mixedPort), -1);
}

TEST_F(CoreProxyTest, ConnectionsBeyondTheBoundAreRefused) {
  // Has to equal the core's own bound: the test fills exactly this many places and expects the
  // next client to be turned away.
  constexpr int kBound = 256;
  startWithProxy();
  auto stats = std::make_unique<StreamReader<ncore::SystemInfo>>(
      connection->context(), [&](grpc::ClientContext& c) {
        return connection->core().GetSystemInfoStream(&c, ncommon::Empty());
      });
  // Clients that connect and say nothing each hold a connection.
  std::vector<int> idle;
  for (int i = 0; i < kBound; ++i) {
    idle.push_back(connectLoopback(mixedPort));
    ASSERT_GE(idle.back(), 0);
  }
  // A connect can succeed before the core has accepted and counted the client. Waiting for the
  // full count makes sure that the extra client meets a full proxy.
  ASSERT_TRUE(
      stats->waitFor([](const ncore::SystemInfo& info) { return info.connectionsin() == kBound; })
          .has_value());
  const int extra = connectLoopback(mixedPort);
  ASSERT_GE(extra, 0);
  // The extra client can still connect. The refusal is an HTTP answer, and it comes without any
  // request being sent.
  EXPECT_TRUE(sendAndRead(extra, "").starts_with("HTTP/1.1 503 Service Unavailable\r\n"));
  ::close(extra);
  const auto held = stats->next();
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(held->connectionsin(), kBound);
  // With 256 connections held the count must stay below 320. One worker for each connection fits
  // in that, two for each, 512, would not.
  EXPECT_LT(held->goroutines(), kBound + 64);
  EXPECT_TRUE(connection->hello().ok());

  // A place given back is taken by the next client.
  ::close(idle.back());
  idle.pop_back();
  // The core needs a moment to notice the close, and a client that came earlier could still get
  // 503.
  ASSERT_TRUE(
      stats->waitFor([](const ncore::SystemInfo& info) { return info.connectionsin() < kBound; })
          .has_value());
  const int next = connectLoopback(mixedPort);
  // The 400 shows that the client got a place: its request was read and judged, where a full proxy
  // answers 503.
  EXPECT_TRUE(sendAndRead(next, "hello\r\n\r\n").starts_with("HTTP/1.1 400 Bad Request\r\n"));
  ::close(next);
  for (int fd : idle) ::close(fd);
}

TEST_F(CoreProxyTest, StartIsRefusedWhenTheMixedPortIsTaken) {
  // Holds the port for the whole test, so the core's own attempt to listen on it has to fail.
  TcpListener taken;
  launch();
  auto status = std::make_unique<StreamReader<ncore::CoreInfoResponse>>(
      connection->context(), [&](grpc::ClientContext& c) {
        return connection->core().CoreInfoListener(&c, ncommon::Empty());
      });
  // The first message is the state at the time of subscribing. Taking it before the start means
  // that the next two belong to the failed start.
  ASSERT_TRUE(status->next().has_value());
  ncore::CoreInfoResponse answer;
  ASSERT_TRUE(
      connection->settings(R"({"mixed-port":)" + std::to_string(taken.port()) + "}", &answer).ok());
  ASSERT_TRUE(connection->start(twoProxyConfig(open.port(), closedPort), "Home", &answer).ok());
  const std::string message = "cannot listen on the mixed port " + std::to_string(taken.port()) +
                              ": Address already in use";
  EXPECT_EQ(answer.corestate(), ncore::STOPPED);
  EXPECT_EQ(answer.messagetype(), ncore::START_SERVICE);
  EXPECT_EQ(answer.message(), message);
  // STARTING is sent although the start then fails. The failure itself is told twice, in the
  // answer and on this stream, with the same type and text.
  EXPECT_EQ(status->next()->corestate(), ncore::STARTING);
  const auto stopped = status->next();
  ASSERT_TRUE(stopped.has_value());
  EXPECT_EQ(stopped->corestate(), ncore::STOPPED);
  EXPECT_EQ(stopped->messagetype(), ncore::START_SERVICE);
  EXPECT_EQ(stopped->message(), message);
}

}  // namespace
}  // namespace vesk::standin_core::testing

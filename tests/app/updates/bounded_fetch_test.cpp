/*
 * Tests a download that stops at a byte limit, and the short texts given to its failures. A raw
 * local server builds its answer from the request path, so each test chooses the declared length,
 * chunking, status or stall through its URL. The fixture sends the client through a local forward
 * proxy, and its fetch helper runs the event loop until the outcome is there. The last test needs
 * no network and maps failure values straight to text.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "event_loop.h"
#include "forward_proxy.h"
#include "raw_server.h"
#include "updates/bounded_fetch.h"

namespace vesk::updates {
namespace {

using namespace std::chrono_literals;
using vesk::testing::await;
using vesk::testing::ForwardProxy;
using vesk::testing::RawServer;

// Answers by path: /length/<declared>/<sent> sends that head and that many bytes (then holds the
// connection open), /chunks/<n>/<size> sends n chunks of that size without a declared length,
// /status/<n> answers that status, /hold sends a head and half a body and waits.
void answer(QTcpSocket& socket, const QByteArray& request) {
  // The numbers are taken from the end of the split target, so a bare path and a full URL parse
  // alike: "/length/101/0" ends in "101" and "0", giving 101 declared and 0 sent.
  const QList<QByteArray> target = request.split(' ').value(1).split('/');
  auto head = [&](const QByteArray& status, const QByteArray& headers) {
    socket.write("HTTP/1.1 " + status + "\r\n" + headers + "\r\n");
  };
  if (request.contains("/length/")) {
    const qint64 declared = target.value(target.size() - 2).toLongLong();
    const qint64 sent = target.value(target.size() - 1).trimmed().toLongLong();
    head("200 OK", "Content-Length: " + QByteArray::number(declared) + "\r\n");
    socket.write(QByteArray(sent, 'x'));
  } else if (request.contains("/chunks/")) {
    const int count = target.value(target.size() - 2).toInt();
    const int size = target.value(target.size() - 1).trimmed().toInt();
    head("200 OK", "Transfer-Encoding: chunked\r\n");
    // Chunk sizes are written in hexadecimal, as HTTP requires: 40 bytes are announced as "28".
    for (int i = 0; i < count; ++i)
      socket.write(QByteArray::number(size, 16) + "\r\n" + QByteArray(size, 'y') + "\r\n");
    // The zero-size chunk ends the body; without it the client would keep waiting for more.
    socket.write("0\r\n\r\n");
  } else if (request.contains("/status/")) {
    const QByteArray status = target.value(target.size() - 1).trimmed();
    head(status + " Status", "Content-Length: 0\r\n");
  } else if (request.contains("/hold")) {
    head("200 OK", "Content-Length: 100\r\n");
    socket.write(QByteArray(50, 'z'));
  }
  socket.flush();
}

class BoundedFetchTest : public ::testing::Test {
 protected:
  BoundedFetchTest()
      : server(answer), client(std::make_shared<foundation::AppHttpClient>("Vesk-test")) {
    client->setProxyPort(proxy.port());
  }
  std::string url(const QString& path) const { return server.url(path).toString().toStdString(); }
  FetchOutcome fetch(const QString& path, std::int64_t cap,
                     foundation::CancelToken cancel = foundation::CancelToken()) {
    return await(boundedFetch(*client, url(path), cancel, cap));
  }

  // Members are destroyed in reverse order, so the client goes away before the proxy and server it
  // talks to.
  RawServer server;
  ForwardProxy proxy;
  std::shared_ptr<foundation::AppHttpClient> client;
};

TEST_F(BoundedFetchTest, ReadsABodyOfExactlyTheCapThroughTheLocalProxy) {
  const auto body = fetch("/length/100/100", 100);
  ASSERT_TRUE(body);
  EXPECT_EQ(body->bytes, QByteArray(100, 'x'));
  // One recorded request carrying the full URL shows that the fetch really went through the proxy
  // and was not sent directly.
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0], "GET " + url("/length/100/100"));
  EXPECT_TRUE(server.requests()[0].contains("User-Agent: Vesk-test"));
}

TEST_F(BoundedFetchTest, ADeclaredLengthOverTheCapIsRefusedBeforeTheBody) {
  QElapsedTimer timer;
  timer.start();
  // The server never sends the body: only the head can have been read.
  const auto body = fetch("/length/101/0", 100);
  ASSERT_FALSE(body);
  // std::get throws if the error holds the other alternative, so a plain HTTP failure cannot pass
  // for a size refusal.
  EXPECT_EQ(std::get<ResponseTooLarge>(body.error()), ResponseTooLarge{100});
  EXPECT_LT(timer.elapsed(), 5000);
  EXPECT_EQ(updateFailureText(body.error()), "response larger than 100 bytes");
}

// Three chunks of 40 make 120 bytes, which a cap of 120 accepts. With a cap of 119 the total is
// still 80 after two chunks, and the third takes it over. No length is declared, so only counting
// the received bytes can reveal this.
TEST_F(BoundedFetchTest, ABodyWithoutALengthIsRefusedAtTheChunkThatCrossesTheCap) {
  const auto fits = fetch("/chunks/3/40", 120);
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->bytes.size(), 120);
  const auto over = fetch("/chunks/3/40", 119);
  ASSERT_FALSE(over);
  EXPECT_EQ(std::get<ResponseTooLarge>(over.error()).limit, 119);
}

TEST_F(BoundedFetchTest, FailuresOfTheClientPassThrough) {
  const auto missing = fetch("/status/404", 100);
  ASSERT_FALSE(missing);
  EXPECT_EQ(updateFailureText(missing.error()), "HTTP 404");

  foundation::CancelToken cancel;
  auto pending = boundedFetch(*client, url("/hold"), cancel, 1000);
  // Gives the request time to reach the server and half the body time to arrive, so the cancel
  // hits a transfer in progress. The server never sends the rest, so the fetch cannot finish by
  // itself first.
  vesk::testing::spinFor(200ms);
  cancel.cancel();
  const auto cancelled = await(std::move(pending));
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(updateFailureText(cancelled.error()), "cancelled");

  // The client now points at a port with no proxy listening, so the failure arises on the way to
  // the proxy although the server is still up.
  client->setProxyPort(vesk::testing::freePort());
  const auto unreachable = fetch("/length/1/1", 100);
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(updateFailureText(unreachable.error()), "connection error");
}

TEST(UpdateFailureTextTest, OneShortTextPerFailure) {
  using foundation::HttpFailure;
  using enum foundation::HttpFailureKind;
  // A badResponse failure reads "HTTP 503" when it carries a response and "bad response" when it
  // has none, so both forms have a row.
  const std::vector<std::pair<FetchFailure, std::string>> cases{
      {HttpFailure{.kind = badResponse, .response = foundation::HttpResponse{.statusCode = 503}},
       "HTTP 503"},
      {HttpFailure{.kind = connectionTimeout}, "connection timeout"},
      {HttpFailure{.kind = sendTimeout}, "send timeout"},
      {HttpFailure{.kind = receiveTimeout}, "receive timeout"},
      {HttpFailure{.kind = badCertificate}, "bad certificate"},
      {HttpFailure{.kind = badResponse}, "bad response"},
      {HttpFailure{.kind = cancelled}, "cancelled"},
      {HttpFailure{.kind = connectionError}, "connection error"},
      {HttpFailure{.kind = unknown}, "unknown"},
      {ResponseTooLarge{65536}, "response larger than 65536 bytes"},
  };
  for (const auto& [failure, text] : cases) EXPECT_EQ(updateFailureText(failure), text);
}

}  // namespace
}  // namespace vesk::updates

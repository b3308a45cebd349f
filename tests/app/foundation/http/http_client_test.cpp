/*
 * Drives the HTTP client end to end against servers on loopback. TestHttpServer gives ordinary
 * answers, RawServer sends bytes chosen by the test, and ForwardProxy stands in for the local
 * proxy. Most tests build a client with makeClient, await one request through get and then compare
 * the result with what the server saw. The request and connection counts at the server are what
 * tells a single attempt from a retry.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include "captured_log.h"
#include "event_loop.h"
#include "forward_proxy.h"
#include "http/app_http_client.h"
#include "raw_server.h"
#include "test_http_server.h"
#include "test_tls.h"

namespace vesk::foundation {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::ForwardProxy;
using testing::freePort;
using testing::RawServer;
using testing::spinFor;
using testing::spinUntil;
using testing::TestHttpServer;

constexpr auto kUserAgent = "VeskVPN/9.9.9 (test)";

// Quick retries unless a test is about the real delay; the test CA trusted.
HttpClientSettings testSettings(std::chrono::milliseconds retryDelay = 20ms) {
  // Limits not set here keep the client's defaults, among them one retry and the body cap.
  HttpClientSettings settings;
  settings.retryDelay = retryDelay;
  settings.tls = testing::trustingTestCertificate();
  return settings;
}

// Tests of the direct mode pass freePort(), a port with no proxy behind it, so a request that
// strayed to the proxy would fail.
std::unique_ptr<AppHttpClient> makeClient(int proxyPort,
                                          HttpClientSettings settings = testSettings()) {
  auto client = std::make_unique<AppHttpClient>(kUserAgent, std::move(settings));
  client->setProxyPort(proxyPort);
  return client;
}

HttpResult get(const HttpClient& client, const QUrl& url, RequestOptions options = {},
               CancelToken cancel = CancelToken()) {
  return await(client.get(url, std::move(options), std::move(cancel)));
}

// JSON is the default response type, so a test that wants the body as text has to say so.
RequestOptions asText() { return RequestOptions{.responseType = ResponseType::text}; }

// ---- routing modes ------------------------------------------------------------------------------

TEST(HttpClientTest, EachModeReachesTheServerItsWay) {
  struct Case {
    std::string mode;
    bool tls;
    bool proxyListens;
    bool throughProxy;
  };
  // The last two rows have no proxy listening: the mode "both" then has to reach the server by its
  // second route, while the rows before them show that it prefers the proxy.
  const std::vector<Case> cases{
      {"direct", false, true, false}, {"direct", true, true, false}, {"proxy", false, true, true},
      {"proxy", true, true, true},    {"both", false, true, true},   {"both", true, true, true},
      {"both", false, false, false},  {"both", true, false, false},
  };
  ForwardProxy proxy;
  TestHttpServer plain;
  TestHttpServer secure(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode + (c.tls ? " https" : " http") + (c.proxyListens ? "" : " no proxy"));
    auto& server = c.tls ? secure : plain;
    // The servers and the proxy are shared by all rows, so their records are cleared to make the
    // counts below belong to this row.
    server.clear();
    proxy.clear();
    auto client = makeClient(c.proxyListens ? proxy.port() : freePort());
    const auto result = get(client->client(c.mode), server.url("/text"), asText());
    ASSERT_TRUE(result) << result.error().toText();
    EXPECT_EQ(result->statusCode, 200);
    EXPECT_EQ(result->text(), "hello");
    // Falling back from the proxy to the direct route must not make the server see the request
    // twice.
    EXPECT_EQ(server.count("/text"), 1);
    std::vector<std::string> expected;
    if (c.throughProxy) {
      const auto port = std::to_string(server.port());
      // With TLS the proxy learns no more than host and port, so the path is missing from the
      // expected line.
      expected.push_back(c.tls ? "CONNECT 127.0.0.1:" + port
                               : "GET http://127.0.0.1:" + port + "/text");
    }
    // The whole list is compared, so a direct request that went through the proxy fails here as
    // well.
    EXPECT_EQ(proxy.requests(), expected);
  }
}

TEST(HttpClientTest, ProxyModeWithoutTheProxyFailsAfterOneRetryASecondLater) {
  testing::CapturedLog log;
  TestHttpServer server;
  // Uses the one-second delay in place of the 20 ms of the other tests, because the wait itself is
  // measured.
  auto client = makeClient(freePort(), testSettings(1s));
  QElapsedTimer clock;
  clock.start();
  const auto result = get(client->client("proxy"), server.url("/text"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, HttpFailureKind::connectionError);
  // A refused connection on loopback fails at once, so nearly all of this time is the wait between
  // the two attempts.
  EXPECT_GE(clock.elapsed(), 1000);
  EXPECT_EQ(server.count("/text"), 0);
  EXPECT_EQ(log.count("HttpClient"), 1);
  // The address is cut down to scheme, host and port; the path "/text" stays out of the log.
  EXPECT_TRUE(log.has("HttpClient",
                      "retrying request to [http://127.0.0.1:" + std::to_string(server.port()) +
                          "] in [1000ms] after [connectionError]"));
}

// ---- retry ------------------------------------------------------------------------------------

TEST(HttpClientTest, A503IsAskedAgainOnceAfterASecond) {
  TestHttpServer server;
  auto client = makeClient(freePort(), testSettings(1s));
  QElapsedTimer clock;
  clock.start();
  const auto result = get(client->client("direct"), server.url("/status/503"), asText());
  EXPECT_GE(clock.elapsed(), 1000);  // the retry waits a whole second
  ASSERT_FALSE(result);
  // The first attempt and its one retry.
  EXPECT_EQ(server.count("/status/503"), 2);
  const auto& failure = result.error();
  EXPECT_EQ(failure.kind, HttpFailureKind::badResponse);
  // A failure by status still carries the answer, so a caller can read its headers and body.
  ASSERT_TRUE(failure.response);
  EXPECT_EQ(failure.statusCode(), 503);
  EXPECT_EQ(failure.response->bytes, "status 503");
  EXPECT_EQ(failure.response->headers.value("content-type"), "text/plain");
}

TEST(HttpClientTest, RetriesOnlyTheListedStatuses) {
  TestHttpServer server;
  auto client = makeClient(freePort());
  // The first eighteen statuses are retried, the last seven, from 400 on, are not.
  for (int status : {408, 429, 500, 502, 503, 504, 440, 499, 460, 598, 599, 520, 521,
                     522, 523, 524, 525, 527, 400, 401, 403, 404, 418, 501, 526}) {
    SCOPED_TRACE(status);
    const auto path = "/status/" + std::to_string(status);
    const auto result = get(client->client("direct"), server.url(QString::fromStdString(path)));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, HttpFailureKind::badResponse);
    EXPECT_EQ(result.error().statusCode(), status);
    // The expected count follows the client's own set: 503 is asked for twice, 404 once. This
    // checks that requests obey the set, not what is in it.
    EXPECT_EQ(server.count(path), retryableStatuses().contains(status) ? 2 : 1);
  }
}

TEST(HttpClientTest, ARetryThatSucceedsAnswers) {
  TestHttpServer server;
  auto client = makeClient(freePort());
  // This path fails the first time and answers the second, so success here needs the retry.
  const auto result = get(client->client("direct"), server.url("/flaky/502"), asText());
  ASSERT_TRUE(result) << result.error().toText();
  EXPECT_EQ(result->text(), "recovered");
  EXPECT_EQ(server.count("/flaky/502"), 2);
}

// ---- time-outs ----------------------------------------------------------------------------------

HttpClientSettings withTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds send,
                                std::chrono::milliseconds receive) {
  // Starting from the test settings keeps the short retry delay and the trusted certificate.
  auto settings = testSettings();
  settings.timeouts = HttpTimeouts{connect, send, receive};
  return settings;
}

TEST(HttpClientTest, ConnectTimeOutCoversTheTlsHandshake) {
  RawServer silent;  // accepts, never answers the handshake
  // One limit is short and the others are 15 seconds, so the kind of failure tells which limit
  // ended the request. The time-out tests below are built the same way.
  auto client = makeClient(freePort(), withTimeouts(300ms, 15s, 15s));
  const auto result = get(client->client("direct"), silent.url("/", "https"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, HttpFailureKind::connectionTimeout);
  EXPECT_EQ(silent.connections(), 2);  // retried once
}

TEST(HttpClientTest, SendTimeOutWhenTheServerStopsReading) {
  RawServer silent;
  auto client = makeClient(freePort(), withTimeouts(15s, 300ms, 15s));
  // 64 MiB is meant to be far more than the socket buffers take, so the sending stalls once the
  // server stops reading.
  const QByteArray body(64 * 1024 * 1024, 'x');
  const auto result = await(client->client("direct").send("POST", silent.url("/upload"), {}, body));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, HttpFailureKind::sendTimeout);
}

TEST(HttpClientTest, ReceiveTimeOutWaitingForTheAnswer) {
  TestHttpServer server;
  auto client = makeClient(freePort(), withTimeouts(15s, 15s, 300ms));
  const auto result = get(client->client("direct"), server.url("/silent"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, HttpFailureKind::receiveTimeout);
  // A time-out counts as retryable, so the server is asked a second time.
  EXPECT_EQ(server.count("/silent"), 2);
}

TEST(HttpClientTest, ReceiveTimeOutWhenTheBodyStalls) {
  RawServer stalling([](QTcpSocket& socket, const QByteArray&) {
    // Announces 100 bytes and sends ten, then leaves the connection open, so neither an end nor a
    // close can finish the body.
    socket.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst part");
  });
  auto client = makeClient(freePort(), withTimeouts(15s, 15s, 300ms));
  // Collecting the body is part of the request here, so the stall fails the request itself.
  const auto whole =
      get(client->client("direct"), stalling.url("/"), {.responseType = ResponseType::bytes});
  ASSERT_FALSE(whole);
  EXPECT_EQ(whole.error().kind, HttpFailureKind::receiveTimeout);

  // A stream is handed over once the head is in. The request succeeds, the first read gives the
  // ten bytes, and the time-out turns up at the second read.
  const auto streamed =
      get(client->client("direct"), stalling.url("/"), {.responseType = ResponseType::stream});
  ASSERT_TRUE(streamed) << streamed.error().toText();
  const auto first = await(streamed->stream->next());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->bytes, "first part");
  const auto second = await(streamed->stream->next());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, HttpFailureKind::receiveTimeout);
}

// ---- cancellation -------------------------------------------------------------------------------

TEST(HttpClientTest, CancellingFailsTheRequestWithoutRetry) {
  TestHttpServer server;
  auto client = makeClient(freePort());
  CancelToken token;
  // Empty until the coroutine finishes, which sets "still running" apart from a failed result.
  std::optional<HttpResult> result;
  // The coroutine uses the lambda's captures after each wait, so the lambda needs a name that
  // lives as long as the task. Calling a temporary would leave the captures dangling.
  auto run = [&]() -> QCoro::Task<void> {
    result = co_await client->client("direct").get(server.url("/silent"), {}, token);
  };
  auto task = run();
  // Waits for the request to arrive, so that the cancel hits one in flight and does not just stop
  // it from being sent.
  ASSERT_TRUE(spinUntil([&] { return server.count("/silent") == 1; }));
  token.cancel();
  ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
  ASSERT_FALSE(*result);
  EXPECT_EQ(result->error().kind, HttpFailureKind::cancelled);
  // Five times the 20 ms retry delay, long enough for an unwanted retry to show in the count.
  spinFor(100ms);
  EXPECT_EQ(server.count("/silent"), 1);
}

TEST(HttpClientTest, CancellingDuringTheRetryWaitEndsAtOnce) {
  TestHttpServer server;
  // The long delay leaves room to cancel in the middle of the wait.
  auto client = makeClient(freePort(), testSettings(1s));
  CancelToken token;
  std::optional<HttpResult> result;
  auto run = [&]() -> QCoro::Task<void> {
    result = co_await client->client("direct").get(server.url("/status/503"), {}, token);
  };
  auto task = run();
  ASSERT_TRUE(spinUntil([&] { return server.count("/status/503") == 1; }));
  // The server counts the request before the client has its answer; this pause lets the 503 arrive
  // and the retry wait begin.
  spinFor(50ms);
  QElapsedTimer clock;
  clock.start();
  token.cancel();
  ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
  // About 950 ms of the wait are left at the cancel, so a client that sat it out would miss this
  // bound.
  EXPECT_LT(clock.elapsed(), 500);
  ASSERT_FALSE(*result);
  EXPECT_EQ(result->error().kind, HttpFailureKind::cancelled);
  EXPECT_EQ(server.count("/status/503"), 1);
}

TEST(HttpClientTest, ACancelledTokenSendsNothing) {
  TestHttpServer server;
  auto client = makeClient(freePort());
  CancelToken token;
  token.cancel();
  const auto result = get(client->client("direct"), server.url("/text"), {}, token);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, HttpFailureKind::cancelled);
  EXPECT_EQ(server.count("/text"), 0);
}

TEST(HttpClientTest, CancellingAStreamFailsItsNextRead) {
  TestHttpServer server;
  auto client = makeClient(freePort());
  CancelToken token;
  // Large enough that the body is not over with the first chunk, yet below the default cap of 8
  // MiB.
  const auto result = get(client->client("direct"), server.url("/big/4000000"),
                          {.responseType = ResponseType::stream}, token);
  ASSERT_TRUE(result) << result.error().toText();
  const auto first = await(result->stream->next());
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->bytes.isEmpty());
  token.cancel();
  // The token stays in force after the request has returned, for as long as the stream is read.
  const auto next = await(result->stream->next());
  ASSERT_FALSE(next);
  EXPECT_EQ(next.error().kind, HttpFailureKind::cancelled);
}

// ---- user agent, authorisation and headers
// -------------------------------------------------------

nlohmann::json echoedHeaders(const HttpResult& result) {
  // An EXPECT, because ASSERT cannot be used in a function that returns a value. A failed request
  // then gives an empty object, and the caller's header checks fail instead of crashing.
  EXPECT_TRUE(result) << result.error().toText();
  return result ? result->json.at("headers") : nlohmann::json::object();
}

TEST(HttpClientTest, UserAgentAndBasicAuthorisationFromTheUrl) {
  TestHttpServer server;
  ForwardProxy proxy;
  auto client = makeClient(proxy.port());
  auto withUser = server.url("/echo");
  withUser.setUserInfo("user:pass");
  // toString keeps the password, so the options are built from the full URL with its user
  // information.
  const auto urlText = withUser.toString().toStdString();

  for (const auto* mode : {"direct", "proxy"}) {
    SCOPED_TRACE(mode);
    const auto result = get(client->client(mode), withUser,
                            downloadRequestOptions(urlText, ResponseType::json, "Custom/1.0"));
    const auto headers = echoedHeaders(result);
    EXPECT_EQ(headers.value("user-agent", ""), "Custom/1.0");
    EXPECT_EQ(headers.value("authorization", ""), "Basic dXNlcjpwYXNz");
    // The credentials travel in the header alone. The default "?" makes a missing field fail too,
    // since the expected value is empty.
    EXPECT_EQ(result->json.value("userInfo", "?"), "");
  }
  // The proxy sees the request line without the user information.
  for (const auto& line : proxy.requests()) EXPECT_EQ(line.find("pass"), std::string::npos);

  const auto plain =
      get(client->client("direct"), server.url("/echo"),
          downloadRequestOptions(server.urlText("/echo").toStdString(), ResponseType::json));
  const auto plainHeaders = echoedHeaders(plain);
  EXPECT_EQ(plainHeaders.value("user-agent", ""), kUserAgent);  // the client's own
  EXPECT_FALSE(plainHeaders.contains("authorization"));

  // The user agent is given twice, "A" as an argument and "B" as a header; the explicit header
  // wins.
  const auto replaced =
      get(client->client("direct"), server.url("/echo"),
          downloadRequestOptions(server.urlText("/echo").toStdString(), ResponseType::json, "A",
                                 {{"User-Agent", "B"}, {"x-vesk-hub-tier", "standby"}}));
  const auto replacedHeaders = echoedHeaders(replaced);
  EXPECT_EQ(replacedHeaders.value("user-agent", ""), "B");
  EXPECT_EQ(replacedHeaders.value("x-vesk-hub-tier", ""), "standby");
}

TEST(HttpClientTest, RepeatedAnswerHeadersStayApart) {
  TestHttpServer server;
  auto client = makeClient(freePort());
  const auto result = get(client->client("direct"), server.url("/repeated"), asText());
  ASSERT_TRUE(result) << result.error().toText();
  auto values = result->headers.values("x-multi");
  std::ranges::sort(values);  // the server library picks the order of its own headers
  // One header whose value holds a comma stays one value: "b, c" is not split into two.
  EXPECT_EQ(values, (std::vector<std::string>{"a", "b, c"}));
  // value() gives nothing for a name that came more than once, so a caller cannot take one of
  // several by accident. The next line shows that lookup ignores case.
  EXPECT_EQ(result->headers.value("x-multi"), std::nullopt);
  EXPECT_EQ(result->headers.value("X-Single"), "one");
  for (const auto& entry : result->headers.entries()) EXPECT_EQ(entry.name, lowerAscii(entry.name));

  // In the order they came.
  RawServer raw([](QTcpSocket& socket, const QByteArray&) {
    // The raw answer fixes the order and mixes the case of the names, so it shows both that values
    // keep their order and that X-Multi and X-MULTI are one header.
    socket.write(
        "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nX-Multi: first\r\nset-cookie: b=2; Path=/\r\n"
        "X-MULTI: second, third\r\nContent-Length: 0\r\n\r\n");
  });
  const auto ordered = get(client->client("direct"), raw.url("/"), asText());
  ASSERT_TRUE(ordered) << ordered.error().toText();
  EXPECT_EQ(ordered->headers.values("x-multi"),
            (std::vector<std::string>{"first", "second, third"}));
  EXPECT_EQ(ordered->headers.values("set-cookie"),
            (std::vector<std::string>{"a=1", "b=2; Path=/"}));
}

// ---- response types -----------------------------------------------------------------------------

TEST(HttpClientTest, ResponseTypes) {
  TestHttpServer server;
  auto client = makeClient(freePort());
  const auto& direct = client->client("direct");

  const auto bytes = get(direct, server.url("/text"), {.responseType = ResponseType::bytes});
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->bytes, "hello");

  const auto json = get(direct, server.url("/json"));  // JSON unless asked otherwise
  ASSERT_TRUE(json);
  EXPECT_EQ(json->responseType, ResponseType::json);
  EXPECT_EQ(json->json, nlohmann::json({{"ok", true}}));

  const auto textAsJson = get(direct, server.url("/text"));
  ASSERT_TRUE(textAsJson);
  // Plain text asked for as JSON is kept as a JSON string. The test of /not-json below shows the
  // other case, where the same default type ends in a format error.
  EXPECT_EQ(textAsJson->json, "hello");

  // The extra wins over the plain option, as for downloads.
  RequestOptions viaExtra{.responseType = ResponseType::json};
  viaExtra.extra.emplace("vesk_response_type", ResponseType::text);
  const auto text = get(direct, server.url("/json"), viaExtra);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->responseType, ResponseType::text);
  EXPECT_EQ(text->text(), R"({"ok":true})");

  const auto streamed = get(direct, server.url("/big/3000000"),
                            downloadRequestOptions("http://x/", ResponseType::stream));
  ASSERT_TRUE(streamed);
  ASSERT_TRUE(streamed->stream);
  EXPECT_EQ(streamed->headers.value("content-length"), "3000000");
  QByteArray body;
  int chunks = 0;
  // The end comes as a result of its own, which is neither added to the body nor counted as a
  // chunk.
  while (true) {
    auto chunk = await(streamed->stream->next());
    ASSERT_TRUE(chunk) << chunk.error().toText();
    if (chunk->end) break;
    body += chunk->bytes;
    ++chunks;
  }
  EXPECT_EQ(body.size(), 3000000);
  EXPECT_EQ(body.left(3), "abc");
  // More than one chunk shows that the body was handed over in parts and not gathered first.
  EXPECT_GT(chunks, 1);
}

TEST(HttpClientTest, ABodyThatIsNotTheJsonItClaimsIsAFormatErrorNotRetried) {
  TestHttpServer server;
  auto client = makeClient(freePort());
  const auto result = get(client->client("direct"), server.url("/not-json"));
  ASSERT_FALSE(result);
  // An unknown failure is normally retried; the format error flag is what keeps the count below at
  // one.
  EXPECT_EQ(result.error().kind, HttpFailureKind::unknown);
  EXPECT_TRUE(result.error().formatError);
  ASSERT_TRUE(result.error().response);
  EXPECT_EQ(result.error().response->bytes, "{oops");
  EXPECT_EQ(server.count("/not-json"), 1);
}

// ---- TLS, malformed answers and redirects
// --------------------------------------------------------

TEST(HttpClientTest, AnUntrustedCertificateIsABadCertificate) {
  TestHttpServer secure(true);
  auto settings = testSettings();
  settings.tls.reset();  // the system's authorities only
  auto client = makeClient(freePort(), settings);
  const auto result = get(client->client("direct"), secure.url("/text"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, HttpFailureKind::badCertificate);
  EXPECT_FALSE(result.error().message.empty());
  // The handshake fails before any HTTP is sent, so the server never gets the request.
  EXPECT_EQ(secure.count("/text"), 0);
}

TEST(HttpClientTest, MalformedAnswersAreFailuresNotCrashes) {
  struct Case {
    std::string name;
    QByteArray answer;
    HttpFailureKind kind;
  };
  // The kinds fall into two groups. Answers that break the protocol are unknown failures, such as
  // two lengths of 2 and 3 or a chunk size of "xyz". Connections that end too early are connection
  // errors: "cut short" announces 50 bytes and delivers three. The endless head has no line end in
  // its 100 KiB, so the head limit has to stop it.
  const std::vector<Case> cases{
      {"garbage", "SSH-2.0-OpenSSH\r\n\r\n", HttpFailureKind::unknown},
      {"bad status", "HTTP/1.1 2x0 OK\r\n\r\n", HttpFailureKind::unknown},
      {"conflicting lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nab",
       HttpFailureKind::unknown},
      {"bad chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\n",
       HttpFailureKind::unknown},
      {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nabc",
       HttpFailureKind::connectionError},
      {"closed at once", "", HttpFailureKind::connectionError},
      {"endless head", "HTTP/1.1 200 OK\r\n" + QByteArray(100 * 1024, 'x'),
       HttpFailureKind::unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server([&c](QTcpSocket& socket, const QByteArray&) {
      socket.write(c.answer);
      socket.disconnectFromHost();
    });
    auto client = makeClient(freePort());
    const auto result = get(client->client("direct"), server.url("/"), asText());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, c.kind) << result.error().toText();
    // These unknown failures carry no format error flag, unlike the bad JSON above, so each is
    // tried twice.
    EXPECT_EQ(server.connections(), 2);  // transport failures are retried
  }
}

// ---- what an answer may take: its body, its head, its time ---------------------------------

// Writes `piece` to the socket every `every` until the client goes, after `first`.
void keepWriting(QTcpSocket& socket, QByteArray first, QByteArray piece,
                 std::chrono::milliseconds every) {
  socket.write(first);
  // The timer is a child of the socket, so it goes when the socket does.
  auto* timer = new QTimer(&socket);
  // The piece is captured by copy because the function returns long before the first tick; the
  // socket reference stays good because the socket is also the connection's context.
  QObject::connect(timer, &QTimer::timeout, &socket, [&socket, piece] {
    if (socket.state() == QAbstractSocket::ConnectedState) socket.write(piece);
  });
  timer->start(every);
}

TEST(HttpClientTest, TheBodyCapHoldsForEveryFramingAndResponseType) {
  struct Case {
    std::string name;
    QByteArray head;
    QByteArray piece;
  };
  const QByteArray kilobyte(1024, 'x');
  // Each piece carries 1024 bytes of body: the chunk size 400 is hexadecimal for 1024, and "1," is
  // repeated 512 times. The JSON array is opened and never closed, and none of the bodies comes to
  // an end, so the cap has to stop them.
  const std::vector<Case> cases{
      {"until close", "HTTP/1.1 200 OK\r\n\r\n", kilobyte},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
       "400\r\n" + kilobyte + "\r\n"},
      {"json", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n[",
       QByteArray("1,").repeated(512)},
  };
  auto settings = testSettings();
  settings.maxBodyBytes = 64 * 1024;
  auto client = makeClient(freePort(), settings);
  for (const auto& c : cases) {
    for (const auto type :
         {ResponseType::bytes, ResponseType::text, ResponseType::json, ResponseType::stream}) {
      SCOPED_TRACE(c.name + " as " + enumName(type));
      // An endless body: the server writes for as long as the client listens.
      RawServer endless([&c](QTcpSocket& socket, const QByteArray&) {
        // Sixteen pieces are 16 KiB per tick, so four ticks bring the body to the cap of 65536
        // bytes.
        keepWriting(socket, c.head, c.piece.repeated(16), 1ms);
      });
      auto result = get(client->client("direct"), endless.url("/"), {.responseType = type});
      // A stream may fail in the request or in a later read. Both failures end up in result, so
      // one set of checks serves all types.
      if (type == ResponseType::stream && result) {
        while (result) {
          auto chunk = await(result->stream->next());
          if (!chunk) {
            result = std::unexpected(chunk.error());
            break;
          }
          // A normal end would pass a cut body off as a whole one.
          ASSERT_FALSE(chunk->end);
        }
      }
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().exceededBodyLimit, 64 * 1024);
      EXPECT_EQ(result.error().message, "the answer is larger than [65536] bytes");
      EXPECT_EQ(endless.connections(), 1);  // not sent again
    }
  }
}

TEST(HttpClientTest, ABodyAnnouncedOverTheCapIsRefusedBeforeItIsRead) {
  RawServer big([](QTcpSocket& socket, const QByteArray&) {
    // The length does not fit in 32 bits, and just four bytes of body follow. The refusal has to
    // come from the header, so even a stream fails before its first read.
    socket.write("HTTP/1.1 200 OK\r\nContent-Length: 9000000000\r\n\r\nsome");
  });
  auto client = makeClient(freePort());
  const auto result = get(client->client("direct"), big.url("/"),
                          {.responseType = ResponseType::stream, .maxBodyBytes = 1000});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().exceededBodyLimit, 1000);
  // The answer's status is still available to the caller, although its body was refused.
  ASSERT_TRUE(result.error().response);
  EXPECT_EQ(result.error().response->statusCode, 200);
}

TEST(HttpClientTest, EveryRequestHasACapOfEightMebibytesUnlessItNamesAnother) {
  EXPECT_EQ(HttpClientSettings{}.maxBodyBytes, 8 * 1024 * 1024);
  TestHttpServer server;
  auto client = makeClient(freePort());
  // /big/<n> answers n bytes.
  const auto underDefault = get(client->client("direct"), server.url("/big/3000000"),
                                {.responseType = ResponseType::bytes});
  ASSERT_TRUE(underDefault) << underDefault.error().toText();
  EXPECT_EQ(underDefault->bytes.size(), 3000000);
  // 8388609 is one byte more than 8 MiB, which is 8388608.
  const auto overDefault = get(client->client("direct"), server.url("/big/8388609"),
                               {.responseType = ResponseType::bytes});
  ASSERT_FALSE(overDefault);
  EXPECT_EQ(overDefault.error().exceededBodyLimit, 8 * 1024 * 1024);
  // The body is exactly as long as the cap named here and passes, so the cap itself is still
  // allowed.
  const auto named = get(client->client("direct"), server.url("/big/9000000"),
                         {.responseType = ResponseType::bytes, .maxBodyBytes = 9000000});
  ASSERT_TRUE(named) << named.error().toText();
  EXPECT_EQ(named->bytes.size(), 9000000);
}

TEST(HttpClientTest, AnAnswerThatKeepsTricklingEndsAtTheDeadline) {
  struct Case {
    std::string name;
    QByteArray first;
    QByteArray piece;
  };
  // The data trickles in at three different stages: in the body, before the real answer, and after
  // the last chunk. The deadline has to cover them all.
  const std::vector<Case> cases{
      {"slow body", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", "x"},
      {"endless 100 Continue", "", "HTTP/1.1 100 Continue\r\n\r\n"},
      {"endless trailers", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n",
       "X-Trailer: more\r\n"},
  };
  // Each byte comes well within the receive time-out; the whole never does.
  auto settings = withTimeouts(15s, 15s, 15s);
  // A piece every 50 ms means about twelve arrive before the 600 ms are over, so a limit on
  // silence would never end this request.
  settings.timeouts.total = 600ms;
  // With retries off, the measured time is that of a single attempt.
  settings.retries = 0;
  auto client = makeClient(freePort(), settings);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer trickle([&c](QTcpSocket& socket, const QByteArray&) {
      keepWriting(socket, c.first, c.piece, 50ms);
    });
    QElapsedTimer clock;
    clock.start();
    const auto result = get(client->client("direct"), trickle.url("/"), asText());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, HttpFailureKind::receiveTimeout) << result.error().toText();
    // The kind is the same as for a silent server; the message tells the two apart.
    EXPECT_EQ(result.error().message, "the request did not complete in time");
    // The bound is a little under 600 ms to allow for timers that fire early.
    EXPECT_GE(clock.elapsed(), 550);
    EXPECT_LT(clock.elapsed(), 3000);
  }
}

TEST(HttpClientTest, ARequestNamesItsOwnDeadlineAndAStreamKeepsIt) {
  RawServer trickle([](QTcpSocket& socket, const QByteArray&) {
    // Without a length or chunks the body runs until the connection closes, which this server does
    // not do by itself.
    keepWriting(socket, "HTTP/1.1 200 OK\r\n\r\n", "x", 50ms);
  });
  auto settings = testSettings();
  settings.retries = 0;
  auto client = makeClient(freePort(), settings);
  QElapsedTimer clock;
  clock.start();
  // The request returns as soon as the head is there, well before the 400 ms are over. The
  // deadline then goes on to limit the reads of the stream.
  const auto result = get(client->client("direct"), trickle.url("/"),
                          {.responseType = ResponseType::stream, .deadline = 400ms});
  ASSERT_TRUE(result) << result.error().toText();
  std::optional<HttpFailure> failure;
  while (!failure) {
    auto chunk = await(result->stream->next());
    // Each read has to give either data or the failure; an end would mean that the cut body looked
    // complete.
    ASSERT_TRUE(!chunk || !chunk->end);
    if (!chunk) failure = chunk.error();
  }
  EXPECT_EQ(failure->kind, HttpFailureKind::receiveTimeout);
  EXPECT_LT(clock.elapsed(), 3000);
}

TEST(HttpClientTest, TheHeadLimitCountsBytesNotReads) {
  struct Case {
    std::string name;
    QByteArray answer;
  };
  // Both answers finish with a valid 200 and a two-byte body, so nothing but the head limit can
  // fail them. Each interim answer is 25 bytes long, and 4000 of them make 100000 bytes: small
  // heads have to be added up and not measured one by one.
  const std::vector<Case> cases{
      {"one long head", "HTTP/1.1 200 OK\r\nX-Long: " + QByteArray(100 * 1024, 'x') +
                            "\r\nContent-Length: 2\r\n\r\nok"},
      {"many interim answers", QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(4000) +
                                   "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"},
  };
  auto settings = testSettings();
  settings.retries = 0;
  auto client = makeClient(freePort(), settings);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server([&c](QTcpSocket& socket, const QByteArray&) {
      socket.write(c.answer);
      socket.disconnectFromHost();
    });
    const auto result = get(client->client("direct"), server.url("/"), asText());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "the answer head is too long");
  }
}

TEST(HttpClientTest, FollowsRedirectsAndKeepsCredentialsWithTheirServer) {
  TestHttpServer server;
  TestHttpServer other;
  auto client = makeClient(freePort());
  const auto& direct = client->client("direct");

  const auto followed = get(direct, server.url("/redirect/3"), asText());
  ASSERT_TRUE(followed) << followed.error().toText();
  EXPECT_EQ(followed->text(), "hello");
  // The result holds the address that answered in the end, not the one asked for.
  EXPECT_EQ(followed->url, server.url("/text"));

  // Three redirects are followed, nine are too many.
  const auto endless = get(direct, server.url("/redirect/9"), asText());
  ASSERT_FALSE(endless);
  EXPECT_EQ(endless.error().message, "too many redirects");

  // Both servers are on the loopback address and differ in their port, which is enough to count as
  // another server and lose the credentials.
  server.redirectTarget = other.url("/echo");
  auto withUser = server.url("/elsewhere");
  withUser.setUserInfo("user:pass");
  const auto moved =
      get(direct, withUser,
          downloadRequestOptions(withUser.toString().toStdString(), ResponseType::json));
  const auto headers = echoedHeaders(moved);
  EXPECT_FALSE(headers.contains("authorization"));
  // The user agent is not a credential and goes along to the new server.
  EXPECT_EQ(headers.value("user-agent", ""), kUserAgent);
}

// ---- logs
// -----------------------------------------------------------------------------------------

TEST(HttpClientTest, NoUserInformationOrTokenReachesALogLine) {
  testing::CapturedLog log;
  TestHttpServer server;
  auto client = makeClient(freePort());
  // A 503 is retried, and the retry is what writes a log line. The user, the password and the
  // query are each given a distinct text that can be searched for.
  QUrl url = server.url("/status/503");
  url.setUserInfo("someone:secretpass");
  url.setQuery("token=tok123");
  const auto urlText = url.toString().toStdString();
  // The direct mode fails by its status and the proxy mode by its missing proxy, so both kinds of
  // failure message are checked.
  for (const auto* mode : {"direct", "proxy"}) {
    const auto result =
        get(client->client(mode), url, downloadRequestOptions(urlText, ResponseType::text));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message.find("secretpass"), std::string::npos);
    EXPECT_EQ(result.error().message.find("tok123"), std::string::npos);
  }
  // One retry line per mode. Without this count the search below would also pass on an empty log.
  EXPECT_EQ(log.count("HttpClient"), 2);
  const auto text = log.allText();
  // The path is searched for too, since the log line names no more than the server.
  for (const auto* secret : {"someone", "secretpass", "tok123", "/status"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
}

}  // namespace
}  // namespace vesk::foundation

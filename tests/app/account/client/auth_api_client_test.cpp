/*
 * Drives AuthApiClient against local servers and checks both what it sends and how it turns
 * answers into JSON or exceptions. Fixture tests queue answers by path, run a call to its end with
 * await() or failureOf(), then look at the requests the server recorded. The transport tests set
 * up their own client and peer for refused, stalled and trickled connections. The gate tests serve
 * a challenge first and then check the proof that gatedPost() adds to the caller's fields.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <QElapsedTimer>
#include <QTimer>

#include "account/client/auth_api_client.h"
#include "account/client/pow_solver.h"
#include "account/client/retry_after.h"
#include "account_test_support.h"
#include "event_loop.h"
#include "log_audit.h"
#include "raw_server.h"
#include "scripted_server.h"
#include "test_tls.h"

namespace vesk::account {
namespace {

using namespace std::chrono_literals;
using test::failureOf;
using testing::await;
using testing::jsonAnswer;
using testing::ScriptedServer;

constexpr auto kUserAgent = "VeskVPN/9.9.9 (test)";

// One limit is used for all three timeouts. Tests that expect it to run out pass 300 ms; the
// others keep 15 s.
foundation::HttpClientSettings testSettings(std::chrono::milliseconds timeout = 15s) {
  foundation::HttpClientSettings settings;
  settings.timeouts = {timeout, timeout, timeout};
  settings.tls = testing::trustingTestCertificate();
  return settings;
}

// The gate's challenges: a fresh text each time, of the difficulty the test sets.
void issueChallenges(ScriptedServer& server, int difficulty) {
  // The handler runs after this function has returned, so the counter is shared with it. The texts
  // are c1, c2 and so on, which lets a test tell which challenge a post answered.
  auto issued = std::make_shared<int>(0);
  server.handle(kPowChallengePath, [issued, difficulty](const ScriptedServer::Request&) {
    const auto body = "{\"challenge\":\"c" + std::to_string(++*issued) +
                      "\",\"difficulty\":" + std::to_string(difficulty) + "}";
    return ScriptedServer::Answer{.body = QByteArray::fromStdString(body)};
  });
}

Json bodyOf(const ScriptedServer::Request& request) {
  return Json::parse(request.body.toStdString());
}

// Hashes the text with SHA-256 and counts the zero bits before the first one bit: a digest that
// starts with the bytes 0x00 0x3f has 8 + 2 = 10.
int zeroBitsOf(const std::string& text) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return countLeadingZeroBits(digest);
}

// The fixture's members are built in declaration order: the server must exist first.
class ClientWithServer : public ::testing::Test {
 protected:
  // The passwords and tokens of these tests go to the log audit with every record logged.
  void SetUp() override {
    for (const char* secret : {"tok-1234567", "session-1234", "session-9876", "pw-secret-1234"})
      testing::rememberSecret(secret);
  }

  // Being declared first, the log exists before the server and client are built and is destroyed
  // after both.
  testing::AuditedLog log;
  ScriptedServer server;
  AuthApiClient client{server.baseUrl(), kUserAgent, testSettings()};
};

TEST_F(ClientWithServer, PostsJsonWithTheUserAgentAndNoAuthorisationWithoutAToken) {
  server.queue("/api/public/echo", jsonAnswer(200, R"({"ok":true,"n":1})"));
  const Json answer = await(client.authPost("/api/public/echo", Json{{"b", 1}, {"a", 2}}));
  EXPECT_EQ(answer, Json::parse(R"({"ok":true,"n":1})"));
  ASSERT_EQ(server.requests().size(), 1u);
  const auto& request = server.requests().front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.headers.at("user-agent"), kUserAgent);
  EXPECT_EQ(request.headers.at("content-type"), "application/json");
  EXPECT_FALSE(request.headers.contains("authorization"));
  // Compared as text, not as JSON, so this also fixes the order of the fields: "b" stays before
  // "a", as the caller gave them, with no spaces added.
  EXPECT_EQ(request.body, R"({"b":1,"a":2})");
}

TEST_F(ClientWithServer, SendsTheSessionTokenAsBearer) {
  server.queue("/api/public/reauth", jsonAnswer(200, "{}"));
  await(client.authPost("/api/public/reauth", Json::object(), "tok-1234567"));
  EXPECT_EQ(server.requests().front().headers.at("authorization"), "Bearer tok-1234567");
  // Without a token there is no Authorization header at all, rather than one with an empty value.
  EXPECT_EQ(bearerOptions(std::nullopt).headers.size(), 0u);
  EXPECT_EQ(bearerOptions("t").headers, (foundation::HeaderList{{"Authorization", "Bearer t"}}));
}

TEST_F(ClientWithServer, FetchesTheAccountSubscriptionWithAGet) {
  server.queue(kAccountSubscriptionPath,
               jsonAnswer(200, R"({"subscription_url":"vesk://import/abc"})"));
  const Json answer = await(client.fetchAccountSubscription("session-1234"));
  EXPECT_EQ(answer["subscription_url"], "vesk://import/abc");
  const auto& request = server.requests().front();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.headers.at("authorization"), "Bearer session-1234");
}

// A 2xx answer is a success whatever its body holds. An empty body, an array, a string, broken
// JSON or HTML all give an empty object, so callers can look up fields without a parse error.
// Status 299 marks the upper end of the range and shows that a real object still comes through.
TEST_F(ClientWithServer, SuccessBodiesThatAreNoObjectReadAsEmpty) {
  const std::vector<ScriptedServer::Answer> answers{
      {.status = 204, .body = "", .contentType = ""},
      {.status = 200, .body = "[1,2]"},
      {.status = 200, .body = "\"text\""},
      {.status = 200, .body = "{not json"},
      {.status = 200, .body = "<html>maintenance</html>", .contentType = "text/html"},
      {.status = 201, .body = ""},
      {.status = 299, .body = R"({"a":1})"},
  };
  for (const auto& answer : answers) {
    server.queue("/api/public/x", answer);
    const Json body = await(client.authPost("/api/public/x", Json::object()));
    if (answer.status == 299)
      EXPECT_EQ(body, Json::parse(R"({"a":1})"));
    else
      EXPECT_EQ(body, Json::object()) << answer.body.toStdString();
  }
}

TEST_F(ClientWithServer, StatusesOutsideTwoHundredsThrowWithTheServicesCodeAndText) {
  struct Case {
    ScriptedServer::Answer answer;
    int status;
    std::optional<std::string> code;
    std::string message;
  };
  // A code that is missing or null stays unset, and a missing or null error text becomes "request
  // failed". Bodies that are no JSON object keep their status and get the same fallback. Status
  // 300 is the first one past the successes and is thrown like the 4xx and 5xx ones.
  const std::vector<Case> cases{
      {jsonAnswer(401, R"({"code":"INVALID_CREDENTIALS","error":"wrong password"})"), 401,
       "INVALID_CREDENTIALS", "wrong password"},
      {jsonAnswer(423, R"({"code":"ACCOUNT_LOCKED"})"), 423, "ACCOUNT_LOCKED", "request failed"},
      {jsonAnswer(400, R"({"error":"email taken"})"), 400, std::nullopt, "email taken"},
      {jsonAnswer(403, R"({"code":null,"error":null})"), 403, std::nullopt, "request failed"},
      {jsonAnswer(500, "[\"a\"]"), 500, std::nullopt, "request failed"},
      {jsonAnswer(502, "<html>bad gateway</html>"), 502, std::nullopt, "request failed"},
      {jsonAnswer(300, R"({"error":"choose"})"), 300, std::nullopt, "choose"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    server.queue("/api/public/x", c.answer);
    const auto failure =
        failureOf([&] { return client.authPost("/api/public/x", Json::object()); });
    EXPECT_EQ(failure.status(), c.status);
    EXPECT_EQ(failure.code(), c.code);
    EXPECT_EQ(failure.message(), c.message);
    // None of these answers carries a Retry-After header, so no waiting time may be made up, not
    // even for the 423 or the 500.
    EXPECT_EQ(failure.retryAfter(), std::nullopt);
  }
}

TEST_F(ClientWithServer, ACodeOrErrorOfAnotherTypeIsNoAuthApiException) {
  // Null counts as absent in the cases above, but a number, an object or an array in "code" or
  // "error" makes the answer itself unreadable.
  for (const char* body : {R"({"code":5})", R"({"error":{"x":1}})", R"({"code":["A"]})"}) {
    server.queue("/api/public/x", jsonAnswer(400, body));
    EXPECT_THROW(await(client.authPost("/api/public/x", Json::object())), AuthAnswerError) << body;
  }
}

// The service's error text must not get into the text form, since it may repeat private input. The
// second check does the same for the message "m" and the 5 s wait, and a missing code is written
// as null.
TEST_F(ClientWithServer, TheTextFormShowsStatusAndCodeOnly) {
  server.queue("/api/public/x", jsonAnswer(401, R"({"error":"secret text"})"));
  const auto failure = failureOf([&] { return client.authPost("/api/public/x", Json::object()); });
  EXPECT_EQ(failure.toText(), "AuthApiException(status: 401, code: null)");
  EXPECT_EQ(AuthApiException(403, "EMAIL_NOT_VERIFIED", "m", 5s).toText(),
            "AuthApiException(status: 403, code: EMAIL_NOT_VERIFIED)");
}

TEST_F(ClientWithServer, RetryAfterIsReadClampedAndOnlyFromOneHeader) {
  struct Case {
    QByteArray header;
    std::optional<std::chrono::seconds> expected;
  };
  // Whole numbers are read with blanks around them and in hexadecimal, so 0x10 is 16. The result
  // is held between 0 and 3600 seconds: -30 becomes 0 and 86400 becomes 3600. A fraction, a date,
  // an empty value or a number too large to read gives no waiting time at all, not the upper
  // limit.
  const std::vector<Case> cases{
      {"7", 7s},
      {"  7  ", 7s},
      {"0x10", 16s},
      {"1.5", std::nullopt},
      {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
      {"", std::nullopt},
      {"-30", 0s},
      {"86400", 3600s},
      {"3600", 3600s},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header.toStdString());
    auto answer = jsonAnswer(429, "{}");
    answer.headers.emplace_back("Retry-After", c.header);
    server.queue("/api/public/x", answer);
    const auto failure =
        failureOf([&] { return client.authPost("/api/public/x", Json::object()); });
    EXPECT_EQ(failure.status(), 429);
    EXPECT_EQ(failure.retryAfter(), c.expected);
  }

  auto repeated = jsonAnswer(503, "{}");
  // Two Retry-After lines that disagree are an error of their own; the client picks neither 5 nor
  // 6. The assignment replaces the whole header list, so these two are the only entries.
  repeated.headers = {{"Retry-After", "5"}, {"Retry-After", "6"}};
  server.queue("/api/public/x", repeated);
  EXPECT_THROW(await(client.authPost("/api/public/x", Json::object())), RepeatedHeaderError);
}

TEST_F(ClientWithServer, NoStatusIsRetriedByTheClient) {
  for (const int status : {429, 500, 503}) {
    // Drops the requests recorded in the round before, without which the count of 1 below would
    // fail from the second status on.
    server.clear();
    server.queue("/api/public/x", jsonAnswer(status, "{}"));
    // This success lies ready for a client that retries by itself. Such a client would take it and
    // report no failure, and the request count would be 2.
    server.queue("/api/public/x", jsonAnswer(200, "{}"));
    EXPECT_EQ(failureOf([&] { return client.authPost("/api/public/x", Json::object()); }).status(),
              status);
    EXPECT_EQ(server.requestsTo("/api/public/x").size(), 1u);
    await(client.authPost("/api/public/x", Json::object()));  // takes the queued 200
  }
}

TEST(AuthApiClientTransportTest, AServiceNotReachedIsStatusZeroAndLogged) {
  testing::AuditedLog log;
  AuthApiClient client(QUrl(QString("https://127.0.0.1:%1").arg(testing::freePort())), kUserAgent,
                       testSettings());
  // Starts with a status that no check here accepts, so a call that throws nothing fails the
  // comparison with 0 below.
  AuthApiException failure(-1, std::nullopt, "");
  try {
    await(client.authPost(kLoginPath, Json{{"email", "a@b.c"}, {"password", "pw-secret-1234"}}));
  } catch (const AuthApiException& caught) {
    failure = caught;
  }
  EXPECT_EQ(failure.status(), 0);
  EXPECT_EQ(failure.code(), std::nullopt);
  EXPECT_FALSE(failure.message().empty());
  // The record names the path and the kind of failure, not the address or the fields that were
  // posted.
  EXPECT_TRUE(
      log.has("AuthApiClient", "auth api transport failure on /api/public/login: connectionError"))
      << log.allText();
}

// The server takes the request but does not answer, so the 300 ms limit has to end the call. It
// surfaces as status 0, the same as a refused connection; only the logged kind tells the two
// apart.
TEST(AuthApiClientTransportTest, AStalledServiceTimesOut) {
  testing::AuditedLog log;
  ScriptedServer server;
  server.queue(kLoginPath, ScriptedServer::Answer{.stall = true});
  AuthApiClient client(server.baseUrl(), kUserAgent, testSettings(300ms));
  QElapsedTimer clock;
  clock.start();
  EXPECT_THROW(
      {
        try {
          await(client.authPost(kLoginPath, Json::object()));
        } catch (const AuthApiException& failure) {
          // The status is checked inside the macro's statement, and the exception is then thrown
          // again because EXPECT_THROW has to see it leave.
          EXPECT_EQ(failure.status(), 0);
          throw;
        }
      },
      AuthApiException);
  // The bound lies well below the default of 15 s, so it also shows that the client uses the short
  // limit it was given.
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_TRUE(
      log.has("AuthApiClient", "auth api transport failure on /api/public/login: receiveTimeout"))
      << log.allText();
}

TEST(AuthApiClientTransportTest, AnAnswerTrickledForeverHitsTheRequestsDeadline) {
  // Sends a byte of the body every 100 ms: each read is in time, the whole answer never is.
  auto sockets = std::make_shared<std::vector<QTcpSocket*>>();
  QTimer drip;
  testing::RawServer raw([sockets](QTcpSocket& socket, const QByteArray&) {
    // The answer promises 100000 bytes but starts with one. At ten more a second it would take
    // close to three hours, so it cannot be complete within the test.
    socket.write(
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n{");
    sockets->push_back(&socket);
  });
  QObject::connect(&drip, &QTimer::timeout, [sockets] {
    for (auto* socket : *sockets) socket->write(" ");
  });
  drip.start(100);
  // Plain HTTP: the raw server speaks no TLS; the client takes any scheme it is given.
  AuthApiClient client(raw.url(""), kUserAgent, testSettings(300ms));
  QElapsedTimer clock;
  clock.start();
  try {
    await(client.authPost(kLoginPath, Json::object()));
    ADD_FAILURE() << "the trickled answer was taken";
  } catch (const AuthApiException& failure) {
    EXPECT_EQ(failure.status(), 0);
  }
  // A byte every 100 ms keeps each wait for data below 300 ms. An end after 800 ms or more
  // therefore comes from a limit on the whole request, not from a single read that ran out.
  EXPECT_GE(clock.elapsed(), 800);
  EXPECT_LT(clock.elapsed(), 5000);
}

TEST(AuthApiClientTransportTest, AnInterimStatusIsFollowedByTheAnswer) {
  // HTTP/1.1 makes every 1xx status an interim answer: the final one follows, or none comes.
  testing::RawServer interimThenFinal([](QTcpSocket& socket, const QByteArray&) {
    // Both answers leave in one write, so the client has to find where the interim one ends. The
    // length of 12 is that of {"code":"X"}.
    socket.write(
        "HTTP/1.1 199 Interim\r\n\r\nHTTP/1.1 401 Unauthorized\r\n"
        "Content-Type: application/json\r\nContent-Length: 12\r\n\r\n{\"code\":\"X\"}");
  });
  AuthApiClient client(interimThenFinal.url(""), kUserAgent, testSettings(300ms));
  try {
    await(client.authPost(kLoginPath, Json::object()));
    ADD_FAILURE() << "no failure";
  } catch (const AuthApiException& failure) {
    EXPECT_EQ(failure.status(), 401);
    EXPECT_EQ(failure.code(), "X");
  }

  // With nothing after the interim answer the client keeps waiting until its time runs out. The
  // failure has status 0; the 199 must not be reported as the result.
  testing::RawServer interimOnly(
      [](QTcpSocket& socket, const QByteArray&) { socket.write("HTTP/1.1 199 Interim\r\n\r\n"); });
  AuthApiClient waiting(interimOnly.url(""), kUserAgent, testSettings(300ms));
  try {
    await(waiting.authPost(kLoginPath, Json::object()));
    ADD_FAILURE() << "no failure";
  } catch (const AuthApiException& failure) {
    EXPECT_EQ(failure.status(), 0);
  }
}

TEST_F(ClientWithServer, AHugeAnswerIsNotDecoded) {
  // The text is a well-formed object of a little over 3 MiB, so an empty result comes from its
  // size and not from a parse error. The same body on a 400 keeps the status but loses its
  // content, which leaves the fallback message.
  QByteArray huge = R"({"session_token":")";
  huge += QByteArray(3 * 1024 * 1024, 'a');
  huge += R"("})";
  server.queue("/api/public/x", ScriptedServer::Answer{.body = huge});
  EXPECT_EQ(await(client.authPost("/api/public/x", Json::object())), Json::object());
  server.queue("/api/public/x", ScriptedServer::Answer{.status = 400, .body = huge});
  const auto failure = failureOf([&] { return client.authPost("/api/public/x", Json::object()); });
  EXPECT_EQ(failure.status(), 400);
  EXPECT_EQ(failure.message(), "request failed");
}

TEST_F(ClientWithServer, CancellingFailsTheRequestAsNotReached) {
  server.queue("/api/public/x", ScriptedServer::Answer{.stall = true});
  foundation::CancelToken cancel;
  // The timer fires while failureOf() runs the event loop, when the request is already under way.
  // The answer stalls, so the cancellation is what ends the call, and it reports status 0 like a
  // service that was not reached.
  QTimer::singleShot(50ms, [&] { cancel.cancel(); });
  const auto failure =
      failureOf([&] { return client.authPost("/api/public/x", Json::object(), {}, cancel); });
  EXPECT_EQ(failure.status(), 0);
}

// ---- the gate ----------------------------------------------------------------------------------

TEST_F(ClientWithServer, AGatedPostCarriesASolvedChallengeAfterTheCallersFields) {
  // Each further bit doubles the work: 10 zero bits take about 1024 tries on average, enough to
  // show a real search while the test stays quick.
  issueChallenges(server, 10);
  server.queue(kReauthPath, jsonAnswer(200, R"({"done":true})"));
  const Json answer = await(client.gatedPost(
      kReauthPath, Json{{"password", "pw-secret-1234"}, {"z", 1}}, "session-9876"));
  EXPECT_EQ(answer, Json::parse(R"({"done":true})"));

  const auto challenges = server.requestsTo(kPowChallengePath);
  ASSERT_EQ(challenges.size(), 1u);
  // The session token belongs to the gated request alone. The challenge is fetched without it and
  // with an empty object as the body.
  EXPECT_FALSE(challenges[0].headers.contains("authorization"));
  EXPECT_EQ(challenges[0].body, "{}");

  const auto posts = server.requestsTo(kReauthPath);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].headers.at("authorization"), "Bearer session-9876");
  const Json gated = bodyOf(posts[0]);
  std::vector<std::string> keys;
  for (const auto& [key, value] : gated.items()) keys.push_back(key);
  // The two proof fields come after the caller's own, whose order is kept.
  EXPECT_EQ(keys, (std::vector<std::string>{"password", "z", "pow_challenge", "pow_nonce"}));
  EXPECT_EQ(gated["pow_challenge"], "c1");
  const std::string nonce = gated["pow_nonce"];
  EXPECT_TRUE(std::ranges::all_of(nonce, [](char c) { return c >= '0' && c <= '9'; }));
  // The hashed text is the challenge, a colon and the nonce in decimal. More zero bits than asked
  // for are fine, so this compares with at least 10.
  EXPECT_GE(zeroBitsOf("c1:" + nonce), 10);
}

TEST_F(ClientWithServer, AGateRejectionIsRetriedOnceWithAFreshChallenge) {
  issueChallenges(server, 4);
  // A 403 without a code is what the client takes for a refused proof. The same status with a code
  // is not retried, as a later test shows.
  server.queue(kLoginPath, jsonAnswer(403, R"({"error":"bad proof"})"));
  server.queue(kLoginPath, jsonAnswer(200, R"({"session_token":"s"})"));
  const Json answer = await(client.gatedPost(kLoginPath, Json{{"email", "e"}}));
  EXPECT_EQ(answer["session_token"], "s");
  EXPECT_EQ(server.requestsTo(kPowChallengePath).size(), 2u);
  const auto posts = server.requestsTo(kLoginPath);
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(bodyOf(posts[0])["pow_challenge"], "c1");
  // The retry fetches a new challenge and solves that one; sending the proof for c1 again would
  // fail here.
  EXPECT_EQ(bodyOf(posts[1])["pow_challenge"], "c2");
  EXPECT_TRUE(log.has("AuthApiClient",
                      "gated request rejected (challenge); retrying once with a fresh challenge"));
}

TEST_F(ClientWithServer, ASecondGateRejectionIsThrown) {
  issueChallenges(server, 2);
  server.queue(kLoginPath, jsonAnswer(403, "{}"));
  server.queue(kLoginPath, jsonAnswer(403, "{}"));
  // The third answer must stay unused. A client that retried twice would take it and succeed, so
  // the failure and the count of 2 posts fix the limit at one retry.
  server.queue(kLoginPath, jsonAnswer(200, "{}"));
  const auto failure = failureOf([&] { return client.gatedPost(kLoginPath, Json::object()); });
  EXPECT_EQ(failure.status(), 403);
  EXPECT_EQ(server.requestsTo(kLoginPath).size(), 2u);
}

TEST_F(ClientWithServer, OtherFailuresOfAGatedPostAreNotRetried) {
  issueChallenges(server, 2);
  // The 403 here names a code, so it is the service's own decision and a new proof would not
  // change it. The other statuses are not retried either, with or without a code.
  const std::vector<ScriptedServer::Answer> answers{
      jsonAnswer(403, R"({"code":"EMAIL_NOT_VERIFIED"})"), jsonAnswer(401, "{}"),
      jsonAnswer(429, "{}"), jsonAnswer(500, "{}")};
  for (const auto& answer : answers) {
    // Clears the queue and the recorded requests but not the challenge handler, which was set once
    // before the loop and has to answer in each round.
    server.clear();
    server.queue(kLoginPath, answer);
    const auto failure = failureOf([&] { return client.gatedPost(kLoginPath, Json::object()); });
    EXPECT_EQ(failure.status(), answer.status);
    EXPECT_EQ(server.requestsTo(kLoginPath).size(), 1u);
    EXPECT_EQ(server.requestsTo(kPowChallengePath).size(), 1u);
  }
}

// The challenge's own failure reaches the caller with its status, and the login path is not
// contacted, because there is no proof to send.
TEST_F(ClientWithServer, AFailedChallengeRequestEndsTheGatedPost) {
  server.queue(kPowChallengePath, jsonAnswer(503, R"({"error":"busy"})"));
  const auto failure = failureOf([&] { return client.gatedPost(kLoginPath, Json::object()); });
  EXPECT_EQ(failure.status(), 503);
  EXPECT_TRUE(server.requestsTo(kLoginPath).empty());
}

// The challenge must be a string and the difficulty a JSON integer: 1.0 is refused although its
// value is whole. The array reads as an empty object, like other successful bodies, and so fails
// for its missing fields. In no case is the login request sent.
TEST_F(ClientWithServer, AChallengeOfTheWrongShapeIsNoAuthApiException) {
  for (const char* challenge :
       {R"({"challenge":5,"difficulty":1})", R"({"difficulty":1})",
        R"({"challenge":"c","difficulty":1.0})", R"({"challenge":"c","difficulty":"1"})",
        R"({"challenge":"c"})", R"({"challenge":null,"difficulty":1})", "[]"}) {
    server.clear();
    server.queue(kPowChallengePath, jsonAnswer(200, challenge));
    EXPECT_THROW(await(client.gatedPost(kLoginPath, Json::object())), AuthAnswerError) << challenge;
    EXPECT_TRUE(server.requestsTo(kLoginPath).empty());
  }
}

// 33 is the first value over the limit. The last one is the largest unsigned 64-bit number, which
// would turn into -1 if it were read as signed and then pass as a challenge that needs no work.
TEST_F(ClientWithServer, AChallengeAbove32BitsIsRefusedAtOnce) {
  for (const char* challenge :
       {R"({"challenge":"c","difficulty":33})", R"({"challenge":"c","difficulty":300})",
        R"({"challenge":"c","difficulty":18446744073709551615})"}) {
    server.clear();
    server.queue(kPowChallengePath, jsonAnswer(200, challenge));
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(await(client.gatedPost(kLoginPath, Json::object())), AuthAnswerError);
    // A search for 33 zero bits would take billions of hashes, so an end within 2 s shows that the
    // value is checked before any search starts.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(server.requestsTo(kLoginPath).empty());
  }
}

// Every digest has at least zero leading zero bits, so the first nonce tried, 0, already fits. A
// negative difficulty is treated the same way and not refused. The nonce is sent as a string.
TEST_F(ClientWithServer, AChallengeOfZeroOrLessTakesNonceZero) {
  for (const char* challenge :
       {R"({"challenge":"c","difficulty":0})", R"({"challenge":"c","difficulty":-7})"}) {
    server.clear();
    server.queue(kPowChallengePath, jsonAnswer(200, challenge));
    server.queue(kLoginPath, jsonAnswer(200, "{}"));
    await(client.gatedPost(kLoginPath, Json::object()));
    EXPECT_EQ(bodyOf(server.requestsTo(kLoginPath).at(0))["pow_nonce"], "0");
  }
}

TEST_F(ClientWithServer, CancellingDuringTheSearchFailsAsNotReached) {
  // 32 is the highest difficulty accepted and takes about 4.3 billion tries on average, so the
  // search is almost surely still running after 100 ms.
  server.queue(kPowChallengePath, jsonAnswer(200, R"({"challenge":"c","difficulty":32})"));
  foundation::CancelToken cancel;
  QTimer::singleShot(100ms, [&] { cancel.cancel(); });
  QElapsedTimer clock;
  clock.start();
  const auto failure =
      failureOf([&] { return client.gatedPost(kLoginPath, Json::object(), {}, cancel); });
  EXPECT_EQ(failure.status(), 0);
  // For the timer to fire, the event loop has to keep running during the search, and the search
  // itself must notice the cancellation. A solver that ran on to the end would go far past 3 s.
  EXPECT_LT(clock.elapsed(), 3000);
  EXPECT_TRUE(server.requestsTo(kLoginPath).empty());
}

}  // namespace
}  // namespace vesk::account

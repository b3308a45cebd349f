/*
 * Runs the app's account client against an in-process server whose account service is set up from
 * a JSON scenario. A test starts the server with its scenario, builds a client that trusts the
 * test CA, and then checks either the JSON answer or the failure's status, code, message and retry
 * delay. authPost sends a body as given, whereas gatedPost first obtains and solves a
 * proof-of-work challenge. Sessions, used challenges and scripted answers live in the server, so
 * the order of calls within a test matters, but nothing carries over between tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "account/client/auth_api_client.h"
#include "account/client/pow_solver.h"
#include "account_test_support.h"
#include "directories/app_info.h"
#include "http/trusted_authorities.h"
#include "profiles/links/import_link.h"
#include "providers/providers.h"
#include "server/scenario_error.h"
#include "standin_client.h"

namespace vesk::standin {
namespace {

using account::AuthApiClient;
using account::test::failureOf;
using vesk::testing::await;
using Json = nlohmann::ordered_json;

// Splices the text in as the value of the account key, so it must be a complete JSON value;
// Json::parse throws on anything else. The server belongs to the caller and has to stay alive
// while a client talks to it.
std::unique_ptr<StandinServer> serve(const std::string& account) {
  return testing::startInProcess(Json::parse(R"({"account": )" + account + "}"));
}

// The app's own client of the account service, trusting the test CA.
AuthApiClient clientOf(const StandinServer& server) {
  foundation::HttpClientSettings settings;
  settings.tls = testing::trustingTestCa();
  return AuthApiClient(QUrl(QString::fromStdString(server.origin())), "standin-test", settings);
}

// The account most tests sign in to. The user id and the subscription path come back in the
// sign-in answer, and the password is the default of credentials().
const char* kAna = R"({"difficulty": 4, "users": [{"email": "ana@vesk.test",
    "password": "correct-horse-1", "userId": "u-ana", "subscription": "/sub/ana"}]})";

Json credentials(const char* password = "correct-horse-1") {
  return Json{{"email", "ana@vesk.test"}, {"password", password}};
}

TEST(AccountRoleTest, IssuesFreshChallengesOfTheScenariosDifficulty) {
  auto server = serve(kAna);
  const auto client = clientOf(*server);
  // The two requests differ in nothing, so unequal challenges show that the server makes a new one
  // for each request.
  const Json first = await(client.authPost(account::kPowChallengePath, Json::object()));
  const Json second = await(client.authPost(account::kPowChallengePath, Json::object()));
  EXPECT_EQ(first["difficulty"], 4);
  EXPECT_TRUE(first["challenge"].is_string());
  EXPECT_NE(first["challenge"], second["challenge"]);
}

TEST(AccountRoleTest, TheGateAdmitsOnlyASolvedChallengeItIssuedOnce) {
  auto server = serve(kAna);
  const auto client = clientOf(*server);
  // No proof at all.
  auto refused = failureOf([&] { return client.authPost(account::kLoginPath, credentials()); });
  // The gate refuses with 403 and no code. That sets it apart from a wrong password, which passes
  // the gate and gets 401 with INVALID_CREDENTIALS.
  EXPECT_EQ(refused.status(), 403);
  EXPECT_EQ(refused.code(), std::nullopt);

  // A nonce short of the difficulty: every candidate below the smallest good one falls short.
  std::string text;
  std::uint64_t nonce = 0;
  // Repeats until the smallest good nonce is above 0, since 0 has no smaller candidate and nonce -
  // 1 would wrap round to the largest 64-bit number. With a smallest good nonce of 11, the test
  // sends 10, which must fall short.
  while (nonce == 0) {
    text = await(client.authPost(account::kPowChallengePath, Json::object()))["challenge"];
    nonce = *account::searchPowNonce(text, 4);
  }
  // The proof travels beside the credentials in the same object, with the nonce written as a
  // decimal string.
  auto gated = credentials();
  gated["pow_challenge"] = text;
  gated["pow_nonce"] = std::to_string(nonce - 1);
  EXPECT_EQ(failureOf([&] { return client.authPost(account::kLoginPath, gated); }).status(), 403);

  // Takes a new challenge, so the admission below does not depend on whether the refused attempt
  // has used up the earlier one.
  text = await(client.authPost(account::kPowChallengePath, Json::object()))["challenge"];
  gated["pow_challenge"] = text;
  gated["pow_nonce"] = std::to_string(*account::searchPowNonce(text, 4));
  const Json answer = await(client.authPost(account::kLoginPath, gated));
  EXPECT_TRUE(answer.contains("session_token"));
  // The same challenge twice, or one never issued.
  EXPECT_EQ(failureOf([&] { return client.authPost(account::kLoginPath, gated); }).status(), 403);
  gated["pow_challenge"] = "0123";
  EXPECT_EQ(failureOf([&] { return client.authPost(account::kLoginPath, gated); }).status(), 403);
}

TEST(AccountRoleTest, SignInAnswersASessionAndALinkTheSubscriptionServerServes) {
  auto server = serve(kAna);
  const auto client = clientOf(*server);
  const Json answer = await(client.gatedPost(account::kLoginPath, credentials()));
  EXPECT_TRUE(answer["session_token"].get<std::string>().starts_with("st-"));
  EXPECT_EQ(answer["account_status"], "active");
  EXPECT_EQ(answer["user_id"], "u-ana");
  // The answer holds an import link, not the bare address. Decoding it must give the server's
  // origin followed by the scenario's path /sub/ana. Comparing whole decode results also fails the
  // test if the link cannot be decoded.
  EXPECT_EQ(
      profiles::parseImportLink(answer["subscription_url"].get<std::string>()),
      profiles::VeskLinkDecodeResult(profiles::VeskLinkDecoded{server->origin() + "/sub/ana"}));

  // The proof is good here and only the password is wrong, so the refusal comes from the
  // credential check behind the gate.
  const auto wrong =
      failureOf([&] { return client.gatedPost(account::kLoginPath, credentials("nope-nope-1")); });
  EXPECT_EQ(wrong.status(), 401);
  EXPECT_EQ(wrong.code(), "INVALID_CREDENTIALS");
}

// Walks one account through its obstacles in order: an unknown token gets 401, a valid one gets
// 403 until the password is confirmed, then a single 503, and at last the link. Changing the order
// of the calls changes the answers.
TEST(AccountRoleTest, TheLinkOfTheAccountNeedsTheBearerAndWhatTheUserAsks) {
  auto server = serve(R"({"difficulty": 2, "users": [{"email": "ana@vesk.test",
      "password": "correct-horse-1", "subscription": "/sub/ana", "reauthRequired": true,
      "linkUnavailable": 1, "retryAfter": "7"}]})");
  const auto client = clientOf(*server);
  EXPECT_EQ(failureOf([&] { return client.fetchAccountSubscription("st-unknown"); }).status(), 401);
  const std::string token =
      await(client.gatedPost(account::kLoginPath, credentials()))["session_token"];

  const auto reauth = failureOf([&] { return client.fetchAccountSubscription(token); });
  EXPECT_EQ(reauth.status(), 403);
  EXPECT_EQ(reauth.code(), "REAUTH_REQUIRED");
  EXPECT_EQ(failureOf([&] {
              return client.gatedPost(account::kReauthPath, Json{{"password", "bad-1"}}, token);
            }).code(),
            "INVALID_CREDENTIALS");
  // Confirms the password for this session by sending its token along. The same token then gets
  // past REAUTH_REQUIRED without a new sign-in.
  await(client.gatedPost(account::kReauthPath, Json{{"password", "correct-horse-1"}}, token));

  // linkUnavailable is a count of refusals. With 1, this request uses it up and the next one is
  // answered. The scenario's text 7 arrives as a delay of seven seconds.
  const auto notReady = failureOf([&] { return client.fetchAccountSubscription(token); });
  EXPECT_EQ(notReady.status(), 503);
  EXPECT_EQ(notReady.code(), "CRYPTOLINK_UNAVAILABLE");
  EXPECT_EQ(notReady.retryAfter(), std::chrono::seconds(7));
  const Json link = await(client.fetchAccountSubscription(token));
  EXPECT_TRUE(link["subscription_url"].get<std::string>().starts_with("vesk://import/"));
}

TEST(AccountRoleTest, AnAccountStillActivatingIsForbidden) {
  auto server = serve(R"({"difficulty": 0, "users": [{"email": "ana@vesk.test",
      "password": "correct-horse-1", "subscription": "/sub/ana", "activating": true}]})");
  const auto client = clientOf(*server);
  const std::string token =
      await(client.gatedPost(account::kLoginPath, credentials()))["session_token"];
  const auto failure = failureOf([&] { return client.fetchAccountSubscription(token); });
  EXPECT_EQ(failure.status(), 403);
  // The missing code is what tells this 403 from the one that asks for the password again, which
  // carries REAUTH_REQUIRED.
  EXPECT_EQ(failure.code(), std::nullopt);
}

TEST(AccountRoleTest, SignUpAndTheVerificationMail) {
  // The scenario lists no users, so the accounts here come from registration alone. At difficulty
  // 0 the calls still go through the gate, but any nonce satisfies it.
  auto server = serve(R"({"difficulty": 0})");
  const auto client = clientOf(*server);
  const Json newUser{
      {"email", "bo@vesk.test"}, {"password", "long-enough-1"}, {"display_name", "Bo"}};
  await(client.gatedPost(account::kRegisterPath, newUser));
  const auto twice = failureOf([&] { return client.gatedPost(account::kRegisterPath, newUser); });
  EXPECT_EQ(twice.status(), 400);
  EXPECT_EQ(twice.message(), "an account with this email exists");
  // The email is changed along with the password. Otherwise the 400 could just as well come from
  // the address that is already registered.
  auto shortPassword = newUser;
  shortPassword["email"] = "cy@vesk.test";
  shortPassword["password"] = "short";
  EXPECT_EQ(
      failureOf([&] { return client.gatedPost(account::kRegisterPath, shortPassword); }).status(),
      400);
  await(client.gatedPost(account::kResendVerificationPath, Json{{"email", "bo@vesk.test"}}));
  const Json signedIn = await(client.gatedPost(
      account::kLoginPath, Json{{"email", "bo@vesk.test"}, {"password", "long-enough-1"}}));
  // Without a signUp section an unverified account may sign in, but it is marked as pending and
  // gets no link. The next test has the same sign-in refused.
  EXPECT_EQ(signedIn["account_status"], "pending_verification");
  EXPECT_FALSE(signedIn.contains("subscription_url"));
}

TEST(AccountRoleTest, ANewAccountSignsInOnceItsMailedLinkIsOpened) {
  auto server = serve(R"({"difficulty": 0, "signUp": {"unverifiedLogin": "refused",
      "subscription": "/sub/new"}})");
  const auto client = clientOf(*server);
  const Json bo{{"email", "bo@vesk.test"}, {"password", "long-enough-1"}};
  auto newUser = bo;
  newUser["display_name"] = "Bo";
  await(client.gatedPost(account::kRegisterPath, newUser));
  const auto unverified = failureOf([&] { return client.gatedPost(account::kLoginPath, bo); });
  EXPECT_EQ(unverified.status(), 403);
  EXPECT_EQ(unverified.code(), "EMAIL_NOT_VERIFIED");

  // The link the verification mail carries, as the browser opens it.
  const auto opened = await(client.http().get(QUrl(
      QString::fromStdString(server->origin() + "/account/verify-email?email=bo%40vesk.test"))));
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->statusCode, 200);
  const Json signedIn = await(client.gatedPost(account::kLoginPath, bo));
  EXPECT_EQ(signedIn["account_status"], "active");
  // value() with an empty default turns a missing link into a failed comparison, whereas
  // operator[] on a const object requires the key to exist.
  EXPECT_EQ(
      profiles::parseImportLink(signedIn.value("subscription_url", std::string())),
      profiles::VeskLinkDecodeResult(profiles::VeskLinkDecoded{server->origin() + "/sub/new"}));
}

// Deletion needs a live session and the right password. The first user shows both refusals and
// then the deletion itself; the second has a refusal written into the scenario.
TEST(AccountRoleTest, DeletionChecksThePasswordAndEndsTheSessions) {
  auto server = serve(R"({"difficulty": 0, "users": [{"email": "ana@vesk.test",
      "password": "correct-horse-1"}, {"email": "lo@vesk.test", "password": "correct-horse-2",
      "deleteError": {"status": 409, "json": {"code": "ACCOUNT_LOCKED"}}}]})");
  const auto client = clientOf(*server);
  const std::string token =
      await(client.gatedPost(account::kLoginPath, credentials()))["session_token"];
  const auto wrong = failureOf([&] {
    return client.gatedPost(account::kAccountDeletePath, Json{{"password", "x-1"}}, token);
  });
  EXPECT_EQ(wrong.status(), 401);
  EXPECT_EQ(wrong.code(), "INVALID_CREDENTIALS");
  // The password is right and the token is not. The absent code shows that the session was
  // refused, not the password.
  EXPECT_EQ(failureOf([&] {
              return client.gatedPost(account::kAccountDeletePath,
                                      Json{{"password", "correct-horse-1"}}, "st-unknown");
            }).code(),
            std::nullopt);
  await(
      client.gatedPost(account::kAccountDeletePath, Json{{"password", "correct-horse-1"}}, token));
  // Both ways back in are closed: the old token no longer fetches a link, and the former
  // credentials no longer open a session.
  EXPECT_EQ(failureOf([&] { return client.fetchAccountSubscription(token); }).status(), 401);
  EXPECT_EQ(
      failureOf([&] { return client.gatedPost(account::kLoginPath, credentials()); }).status(),
      401);

  // Signs in as the user with a deleteError, whose 409 and code must reach the client even though
  // the password and session are good.
  const std::string locked = await(client.gatedPost(
      account::kLoginPath,
      Json{{"email", "lo@vesk.test"}, {"password", "correct-horse-2"}}))["session_token"];
  const auto lockedFailure = failureOf([&] {
    return client.gatedPost(account::kAccountDeletePath, Json{{"password", "correct-horse-2"}},
                            locked);
  });
  EXPECT_EQ(lockedFailure.status(), 409);
  EXPECT_EQ(lockedFailure.code(), "ACCOUNT_LOCKED");
}

// The two scripted answers are used up one per login: the first call gets 429, the second 403, and
// the third finds the list empty and reaches the service. A client that repeated either refused
// login by itself would get through early and fail this test.
TEST(AccountRoleTest, ScriptedAnswersComeFirstAndInTurnThenTheService) {
  auto server = serve(R"({"difficulty": 0,
      "users": [{"email": "ana@vesk.test", "password": "correct-horse-1"}],
      "script": {"/api/public/login": [
          {"status": 429, "json": {"error": "slow down"}, "headers": {"Retry-After": "3"}},
          {"status": 403, "json": {"code": "ACCOUNT_SUSPENDED"}}]}})");
  const auto client = clientOf(*server);
  const auto first =
      failureOf([&] { return client.gatedPost(account::kLoginPath, credentials()); });
  EXPECT_EQ(first.status(), 429);
  EXPECT_EQ(first.message(), "slow down");
  EXPECT_EQ(first.retryAfter(), std::chrono::seconds(3));
  EXPECT_EQ(failureOf([&] { return client.gatedPost(account::kLoginPath, credentials()); }).code(),
            "ACCOUNT_SUSPENDED");
  EXPECT_TRUE(
      await(client.gatedPost(account::kLoginPath, credentials())).contains("session_token"));
}

TEST(AccountRoleTest, RefusesGoodProofsWhenTheScenarioSaysSo) {
  auto server = serve(R"({"difficulty": 1, "refuseProofs": 1,
      "users": [{"email": "ana@vesk.test", "password": "correct-horse-1"}]})");
  const auto client = clientOf(*server);
  // The client's one retry with a fresh challenge gets through.
  EXPECT_TRUE(
      await(client.gatedPost(account::kLoginPath, credentials())).contains("session_token"));
  // Four requests in all: a challenge, the login refused although its proof is good, a second
  // challenge, and the login that is admitted.
  EXPECT_EQ(server->requests().entries().size(), 4u);
}

TEST(AccountRoleTest, TheAppsOwnClientReachesItWithTheDevelopmentBuildsTrust) {
  auto server = serve(kAna);
  foundation::ProviderContainer container(
      {foundation::appInfoProvider.overrideWithValue(foundation::AppInfoEntity{
          .name = "VeskVPN", .version = "1.6.3", .operatingSystem = "linux"})});
  // The app info must have resolved before the client is read, because the name, version and
  // system in it make up the user agent checked below.
  await(container.future(foundation::appInfoProvider));
  const auto provided = container.read(account::authApiClientProvider);
  EXPECT_EQ(provided->urlOf(account::kLoginPath).toString().toStdString(),
            std::string(VESK_ACCOUNT_SERVICE_URL) + "/api/public/login");
  EXPECT_EQ(provided->http().userAgent(), "VeskVPN/1.6.3 (linux)");
  EXPECT_EQ(provided->http().currentProxyRule(), "DIRECT");
  // A login resent as it was would carry a challenge already used, which the gate refuses. Trying
  // again needs a fresh challenge and so cannot be left to the HTTP layer.
  EXPECT_EQ(provided->http().settings().retries, 0);
  EXPECT_EQ(provided->http().settings().timeouts.receive, std::chrono::seconds(15));
  // The same set-up against this server: its certificate chains to the build's test CA.
  AuthApiClient client(QUrl(QString::fromStdString(server->origin())), "test",
                       provided->http().settings());
  EXPECT_TRUE(
      await(client.gatedPost(account::kLoginPath, credentials())).contains("session_token"));
}

TEST(AccountRoleTest, WithoutItsSectionTheServiceIsNotThere) {
  // The server itself runs and answers, hence a 404 and not a connection failure.
  auto server = testing::startInProcess(Json::object());
  const auto client = clientOf(*server);
  EXPECT_EQ(failureOf([&] {
              return client.authPost(account::kPowChallengePath, Json::object());
            }).status(),
            404);
}

TEST(AccountRoleTest, AScenarioItCannotUseIsRefusedWithItsPlace) {
  // An empty account section is accepted, so the cases below are refused for what they add to it.
  auto server = serve(R"({})");
  const std::vector<std::pair<const char*, const char*>> cases{
      {R"({"users": [{"email": "a@b.c"}]})", "account.users[0]: a password is needed"},
      {R"({"users": [{"email": "a@b.c", "password": "p", "colour": 1}]})",
       "account.users[0]: unknown key [colour]"},
      {R"({"script": {"/api/public/nothing": []}})",
       "account.script./api/public/nothing: an endpoint of /api/public/ is expected"},
      {R"({"script": {"/api/public/login": [{"status": 200, "wat": 1}]}})",
       "account.script./api/public/login[0]: unknown key [wat]"},
      {R"({"difficulty": "hard"})", "account.difficulty: a number of bits is expected"},
  };
  // Each message starts with the path to the faulty value, with list positions counted from 0: a
  // bad second user would be named account.users[1]. ADD_FAILURE is reached only when loadScenario
  // takes the scenario without throwing.
  for (const auto& [scenario, message] : cases) {
    try {
      server->loadScenario(Json{{"account", Json::parse(scenario)}});
      ADD_FAILURE() << "taken: " << scenario;
    } catch (const ScenarioError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
}

}  // namespace
}  // namespace vesk::standin

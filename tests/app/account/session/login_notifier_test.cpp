/*
 * Drives a sign-in from the notifier's call to the stored profile, against an account service and
 * a subscription server that run inside the test process. A sign-in solves a challenge, posts the
 * credentials, keeps the session token and user id, obtains a link if the answer has none, and
 * imports the profile behind it. In re-authorisation mode it checks that the account is the
 * expected one and imports nothing. Tests describe the account as JSON, call start, then login,
 * and compare the final state with the requests counted and what was stored. The secure store is a
 * real one shared by the tests, so the fixture clears it around each.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QElapsedTimer>

#include "account/client/auth_api_client.h"
#include "account/session/login_notifier.h"
#include "account/session/session_token_store.h"
#include "fetch/fetch_test_support.h"
#include "i18n/app_texts.h"
#include "i18n/translations.h"
#include "profiles/add/add_profile_notifier.h"
#include "profiles/notices/user_notices.h"

namespace vesk::account {
namespace {

using namespace std::chrono_literals;
using profiles::test::FetchWorld;
using testing::await;

constexpr char kPassword[] = "correct-horse-battery";
constexpr char kEmail[] = "ana@vesk.test";

// What the subscription server hands out for a link: a configuration with one outbound on the
// loopback address, enough for an import to accept.
const char* kServed = R"({"config": {"outbounds": [
    {"type": "vless", "tag": "A", "server": "127.0.0.1", "server_port": 9}]}})";

// A user of the account service whose link names the subscription path /sub/ana.
Json user(Json extra = Json::object()) {
  Json given{{"email", kEmail},
             {"password", kPassword},
             {"userId", "user-ana"},
             {"subscription", "/sub/ana"}};
  // Written after the defaults, so an entry of the same name replaces one: {"status", "expired"}
  // is added, while {"password", ...} would take the place of kPassword.
  for (const auto& [key, value] : extra.items()) given[key] = value;
  return given;
}
Json oneUser(Json extra = Json::object()) {
  return Json{{"users", Json::array({user(std::move(extra))})}};
}

// The account service and the subscription server of the stand-ins in this process, the stand-in
// core validating what is imported, the real database, preferences and secure store: a sign-in
// from the screen's call to the stored profile.
class LoginNotifierTest : public profiles::test::FetchTest {
 protected:
  void SetUp() override {
    FetchTest::SetUp();
    testing::rememberSecret(kPassword);
    // Keys left behind by an interrupted run would make the checks for an absent token fail. The
    // result is dropped because there may be nothing to remove.
    static_cast<void>(await(testing::realSecureStore()->remove(kSessionTokenKey)));
    static_cast<void>(await(testing::realSecureStore()->remove(kUserIdKey)));
  }
  void TearDown() override {
    // The tokens the service issued, for the audit, then a keyring without them.
    if (const auto token = storedToken()) testing::rememberSecret(*token);
    // Read from the requests the server recorded, so this has to come before world_ is reset.
    for (const auto& token : issuedTokens()) testing::rememberSecret(token);
    static_cast<void>(await(testing::realSecureStore()->remove(kSessionTokenKey)));
    static_cast<void>(await(testing::realSecureStore()->remove(kUserIdKey)));
    // The subscriptions belong to the world's container and are let go before it.
    listening_.clear();
    world_.reset();
    FetchTest::TearDown();
  }

  // A scenario with the account section `account` (users and scripts) and the subscription paths
  // the users' links name.
  void start(Json account, LoginTimings timings = {.rateLimitWait = 50ms, .linkWait = 50ms}) {
    // A low default difficulty keeps each proof quick; a test that sets its own keeps it.
    if (!account.contains("difficulty")) account["difficulty"] = 6;
    Json scenario{{"account", account},
                  {"subscription",
                   {{"/sub/ana", Json::parse(kServed)}, {"/sub/other", Json::parse(kServed)}}}};
    // The three overrides give fixed English texts, a notifier with short waits and an account
    // client aimed at the test's own server.
    world_ = std::make_unique<FetchWorld>(
        scenario, std::vector<foundation::Override>{
                      i18n::translationsProvider.overrideWithValue(
                          std::make_shared<const i18n::AppTexts>(i18n::englishTable())),
                      loginNotifierProvider.overrideWith(
                          [timings] { return std::make_shared<LoginNotifier>(timings); }),
                      authApiClientProvider.overrideWith([target = target_](foundation::Ref&) {
                        // The target is read when the client is created, not when the override is
                        // written down. That is needed because the server's origin is known only
                        // once the world exists, a few lines further on.
                        foundation::HttpClientSettings settings;
                        // One value for each of the client's three limits, so a test can shorten
                        // them together.
                        settings.timeouts = {target->timeout, target->timeout, target->timeout};
                        // The in-process server's certificate comes from the test authority, which
                        // the client has to be told to accept.
                        settings.tls = standin::testing::trustingTestCa();
                        return std::make_shared<AuthApiClient>(
                            QUrl(QString::fromStdString(target->origin)), "VeskVPN/1.6.3 (linux)",
                            settings);
                      })});
    origin_ = world_->server().origin();
    target_->origin = origin_;
  }
  // Points the account client elsewhere (a service that is not there, for instance).
  void useService(const std::string& origin, std::chrono::milliseconds timeout = 15s) {
    // Call this after start, which points the target back at the in-process server.
    target_->origin = origin;
    target_->timeout = timeout;
    // A client that already exists would keep its old address and time limit; this makes the next
    // use build a new one.
    world_->container().invalidate(authApiClientProvider);
  }
  std::shared_ptr<LoginNotifier> notifier() {
    auto& container = world_->container();
    // An empty list marks a world that hasn't been listened to yet. A test that calls start a
    // second time has to clear the list, or nothing would listen in the new container.
    if (listening_.empty()) {
      listening_.push_back(
          container.listen(loginNotifierProvider, [](const auto*, const auto&) {}));
      // Whether a profile is stored decides if an import is allowed, and the answer comes from the
      // database with a delay. Waiting for the first value keeps the sign-in from starting while
      // it is unknown.
      listening_.push_back(
          container.listen(profiles::hasAnyProfileProvider, [](const auto*, const auto&) {}));
      testing::spinUntil(
          [&] { return container.read(profiles::hasAnyProfileProvider).hasValue(); });
    }
    return container.notifier(loginNotifierProvider);
  }
  LoginState login(const std::string& email, const std::string& password,
                   LoginOptions options = {}) {
    await(notifier()->login(email, password, std::move(options)), 60s);
    // The subscriptions in listening_ outlive the call, so the final state is still there to be
    // read.
    return world_->container().read(loginNotifierProvider);
  }
  std::optional<std::string> storedToken() {
    // A key that isn't stored comes back as an empty optional, which is how the tests tell that
    // nothing was kept.
    const auto token = await(testing::realSecureStore()->read(kSessionTokenKey)).value();
    return token ? std::optional(token->toStdString()) : std::nullopt;
  }
  std::optional<std::string> storedUserId() {
    const auto id = await(testing::realSecureStore()->read(kUserIdKey)).value();
    return id ? std::optional(id->toStdString()) : std::nullopt;
  }
  // Collects the tokens from the requests that carried one. "Bearer " is 7 characters long, so
  // "Bearer st-1" yields "st-1", and a header with nothing after it is skipped.
  std::vector<std::string> issuedTokens() {
    std::vector<std::string> tokens;
    // A test that ends before start has no world to ask.
    if (!world_) return tokens;
    for (const auto& entry : world_->server().requests().entries())
      if (const auto header = entry.header("authorization"); header && header->size() > 7)
        tokens.push_back(header->substr(7));
    return tokens;
  }
  std::size_t count(const std::string& path) { return world_->requests(path).size(); }
  std::string linkOf(const std::string& path, int version = 2) {
    const auto link = profiles::test::linkWriter().importLink(origin_ + path, version);
    testing::rememberSecret(link);
    return link;
  }
  std::unique_ptr<FetchWorld> world_;
  std::vector<foundation::ProviderSubscription> listening_;
  std::string origin_;
  // Held by a shared pointer in both the fixture and the client override, so a change made through
  // useService is seen by the next client that is built.
  struct Target {
    std::string origin;
    std::chrono::milliseconds timeout = 15s;
  };
  std::shared_ptr<Target> target_ = std::make_shared<Target>();
};

// ---- import mode
// ---------------------------------------------------------------------------------

TEST_F(LoginNotifierTest, SignInImportsTheAccountsProfileAndKeepsTheSession) {
  start(oneUser());
  EXPECT_EQ(world_->container().read(loginNotifierProvider), LoginState{});
  const auto state = login(kEmail, kPassword);
  EXPECT_EQ(state, LoginState::succeeded());
  const auto profile = world_->onlyProfile();
  ASSERT_TRUE(profile);
  // The stored address is the one the link stands for, not the link itself.
  EXPECT_EQ(profile->url, origin_ + "/sub/ana");
  const auto token = storedToken();
  ASSERT_TRUE(token);
  // The session token is kept together with the user id, which a later re-authorisation can be
  // compared with.
  EXPECT_TRUE(token->starts_with("st-"));
  EXPECT_EQ(storedUserId(), "user-ana");
  EXPECT_EQ(count("/api/public/pow/challenge"), 1u);
  EXPECT_EQ(count("/api/public/login"), 1u);
  // The sign-in's answer already held the link, so the account isn't asked for it and the only
  // further request is the fetch of the profile.
  EXPECT_EQ(count("/api/public/account/subscription"), 0u);
  EXPECT_EQ(count("/sub/ana"), 1u);
}

TEST_F(LoginNotifierTest, AnActiveAccountWithoutALinkInTheAnswerAsksTheServiceForIt) {
  // The service then leaves the link out of its answer, so the sign-in has to ask for it in a
  // request of its own.
  start(oneUser({{"linkInLogin", false}}));
  EXPECT_EQ(login(kEmail, kPassword), LoginState::succeeded());
  EXPECT_TRUE(world_->onlyProfile());
  const auto asked = world_->requests("/api/public/account/subscription");
  ASSERT_EQ(asked.size(), 1u);
  // With the session token the sign-in returned, which is also the one kept.
  EXPECT_EQ(asked[0].header("authorization"), "Bearer " + storedToken().value_or("?"));
}

TEST_F(LoginNotifierTest, TheServiceDemandsTheReauthorisationFirst) {
  start(oneUser({{"linkInLogin", false}, {"reauthRequired", true}}));
  EXPECT_EQ(login(kEmail, kPassword), LoginState::succeeded());
  EXPECT_TRUE(world_->onlyProfile());
  // The first request for the link is refused, the re-authorisation follows, and the second
  // request gets the link.
  EXPECT_EQ(count("/api/public/account/subscription"), 2u);
  EXPECT_EQ(count("/api/public/reauth"), 1u);
  // Sign-in and re-authorisation are each gated; fetching the link is not.
  EXPECT_EQ(count("/api/public/pow/challenge"), 2u);
  // Index 1 is the challenge for the re-authorisation. It is fetched without the token, although
  // the request it serves carries one.
  EXPECT_FALSE(world_->requests("/api/public/pow/challenge")[1].header("authorization"));
  EXPECT_TRUE(world_->requests("/api/public/reauth")[0].header("authorization"));
}

TEST_F(LoginNotifierTest, ReauthRequiredAgainAfterTheReauthorisationIsMapped) {
  // The same code comes first with a 403 and then with a 401. The first starts the
  // re-authorisation; the second must not start another, or a service that insists would keep the
  // sign-in going round.
  const Json reauthRequired{{"status", 401}, {"json", {{"code", "REAUTH_REQUIRED"}}}};
  auto account = oneUser({{"linkInLogin", false}});
  account["script"]["/api/public/account/subscription"] =
      Json::array({{{"status", 403}, {"json", {{"code", "REAUTH_REQUIRED"}}}}, reauthRequired});
  start(account);
  // With the re-authorisation used up, the refusal is mapped by its status, and a 401 reads as
  // wrong credentials.
  EXPECT_EQ(login(kEmail, kPassword), LoginState::endedWith(LoginOutcome::invalidCredentials));
  EXPECT_EQ(count("/api/public/reauth"), 1u);
  EXPECT_EQ(count("/api/public/account/subscription"), 2u);
  EXPECT_TRUE(world_->rows().empty());
}

TEST_F(LoginNotifierTest, AFailedReauthorisationEndsAsItsOutcome) {
  auto account = oneUser({{"linkInLogin", false}, {"reauthRequired", true}});
  // The sign-in itself succeeds with the same password, so the outcome can come only from this
  // answer.
  account["script"]["/api/public/reauth"] =
      Json::array({{{"status", 401}, {"json", {{"error", "wrong password"}}}}});
  start(account);
  EXPECT_EQ(login(kEmail, kPassword), LoginState::endedWith(LoginOutcome::invalidCredentials));
  EXPECT_TRUE(world_->rows().empty());
  // The credentials of the sign-in stay: they were kept before the import.
  EXPECT_TRUE(storedToken());
}

TEST_F(LoginNotifierTest, ALinkNotReadyIsAskedForAgainAfterItsRetryAfter) {
  // Three answers say that the link isn't ready, each asking for a wait of one second.
  start(oneUser({{"linkInLogin", false}, {"linkUnavailable", 3}, {"retryAfter", "1"}}));
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(login(kEmail, kPassword), LoginState::succeeded());
  // Three waits of a second make 3000 ms, less a little for coarse timers. With the fixture's own
  // 50 ms they would add up to 150 ms, so the bound proves that the header was followed.
  EXPECT_GE(clock.elapsed(), 2900);
  // Three answers that weren't ready and the one with the link.
  EXPECT_EQ(count("/api/public/account/subscription"), 4u);
  EXPECT_TRUE(world_->onlyProfile());
}

TEST_F(LoginNotifierTest, AFourthLinkNotReadyIsMappedByItsStatus) {
  struct Case {
    int status;
    LoginOutcome outcome;
  };
  // Three retries are allowed, so the fourth answer is final, and its status decides although the
  // code is the same: 503 is generic, 403 means that the account is still being activated.
  for (const auto& c :
       {Case{503, LoginOutcome::generic}, Case{403, LoginOutcome::pendingActivation}}) {
    SCOPED_TRACE(c.status);
    // A Retry-After of 0 takes the waiting out of the test.
    const Json notReady{{"status", c.status},
                        {"json", {{"code", "CRYPTOLINK_UNAVAILABLE"}}},
                        {"headers", {{"Retry-After", "0"}}}};
    auto account = oneUser({{"linkInLogin", false}});
    account["script"]["/api/public/account/subscription"] =
        Json::array({notReady, notReady, notReady, notReady});
    start(account);
    EXPECT_EQ(login(kEmail, kPassword), LoginState::endedWith(c.outcome));
    EXPECT_EQ(count("/api/public/account/subscription"), 4u);
    // The next round starts a new world, and notifier() subscribes there only if the list is
    // empty.
    listening_.clear();
  }
}

TEST_F(LoginNotifierTest, ALinkNotReadyWithoutRetryAfterWaitsTheDefault) {
  auto account = oneUser({{"linkInLogin", false}, {"linkUnavailable", 1}});
  // The wait is longer than the fixture's usual 50 ms, so the clock below can tell that it was
  // used for an answer without a Retry-After.
  start(account, {.rateLimitWait = 50ms, .linkWait = 400ms});
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(login(kEmail, kPassword), LoginState::succeeded());
  EXPECT_GE(clock.elapsed(), 400);
}

TEST_F(LoginNotifierTest, ATooManyRequestsIsRetriedOnceAfterTwoSeconds) {
  auto account = oneUser();
  // One scripted answer; the second attempt gets the service's regular one.
  account["script"]["/api/public/login"] =
      Json::array({{{"status", 429}, {"json", {{"error", "slow down"}}}}});
  // The notifier's default timings replace the fixture's short ones, because the default wait is
  // what is measured here.
  start(account, LoginTimings{});
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(login(kEmail, kPassword), LoginState::succeeded());
  // Two seconds, less 50 ms for coarse timers.
  EXPECT_GE(clock.elapsed(), 1950);
  EXPECT_EQ(count("/api/public/login"), 2u);
  // Each attempt solved a challenge of its own.
  EXPECT_EQ(count("/api/public/pow/challenge"), 2u);
}

TEST_F(LoginNotifierTest, TwoTooManyRequestsInARowEndAsGeneric) {
  const Json tooMany{{"status", 429}, {"json", Json::object()}};
  auto account = oneUser();
  // Two refusals in a row use up the single retry; a third attempt would meet the regular answer
  // and succeed.
  account["script"]["/api/public/login"] = Json::array({tooMany, tooMany});
  start(account);
  EXPECT_EQ(login(kEmail, kPassword), LoginState::endedWith(LoginOutcome::generic));
  EXPECT_EQ(count("/api/public/login"), 2u);
  EXPECT_FALSE(storedToken());
}

TEST_F(LoginNotifierTest, AGateRejectionIsRetriedOnceAndASecondIsVerifyFailed) {
  // The service turns down one proof and accepts the next. The retry needs a new challenge, which
  // is why both counts are 2.
  start(Json{{"users", Json::array({user()})}, {"refuseProofs", 1}});
  EXPECT_EQ(login(kEmail, kPassword), LoginState::succeeded());
  EXPECT_EQ(count("/api/public/pow/challenge"), 2u);
  EXPECT_EQ(count("/api/public/login"), 2u);

  // A new world with a new server, so the count below starts again at zero: two refused attempts
  // and no third.
  start(Json{{"users", Json::array({user()})}, {"refuseProofs", 2}});
  listening_.clear();
  EXPECT_EQ(login(kEmail, kPassword), LoginState::endedWith(LoginOutcome::verifyFailed));
  EXPECT_EQ(count("/api/public/login"), 2u);
}

// One way for a sign-in to fail: the account section to start with, the password to type and the
// expected end.
struct OutcomeCase {
  const char* name;
  Json account;
  std::string password = kPassword;
  LoginOutcome outcome;
  // Whether the session token stays stored although the attempt failed. That is so when the
  // sign-in was accepted and the trouble came later, with the account's status or the link.
  bool keepsToken = false;
};

class LoginOutcomeTest : public LoginNotifierTest,
                         public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(LoginOutcomeTest, EndsWithItsOutcomeAndNoProfile) {
  start(GetParam().account);
  EXPECT_EQ(login(kEmail, GetParam().password), LoginState::endedWith(GetParam().outcome));
  // No outcome in the table may leave a half-finished import behind.
  EXPECT_TRUE(world_->rows().empty());
  EXPECT_EQ(storedToken().has_value(), GetParam().keepsToken);
}

// Answers the first sign-in request with the given status and body. A retry would get the regular
// answer, so a case that is retried needs two answers and builds its own script.
Json scriptedLogin(int status, Json body) {
  auto account = oneUser();
  account["script"]["/api/public/login"] =
      Json::array({{{"status", status}, {"json", std::move(body)}}});
  return account;
}

// Like scriptedLogin but without a status, for answers that the client takes as a success and must
// then judge by their body.
Json loginAnswer(Json answer) {
  auto account = oneUser();
  account["script"]["/api/public/login"] = Json::array({{{"json", std::move(answer)}}});
  return account;
}

// Statuses are matched exactly, so "Active" is unknown and ends as generic. A token that is
// missing or a number ends the sign-in before anything is kept. In the last row the status is
// expired, yet the outcome is generic: a link in the answer is imported whatever the status, and
// that import is what fails.
INSTANTIATE_TEST_SUITE_P(
    Answers, LoginOutcomeTest,
    ::testing::Values(
        OutcomeCase{"WrongPassword", oneUser(), "wrong-password-1",
                    LoginOutcome::invalidCredentials},
        OutcomeCase{"EmailNotVerified",
                    oneUser({{"loginError",
                              {{"status", 403}, {"json", {{"code", "EMAIL_NOT_VERIFIED"}}}}}}),
                    kPassword, LoginOutcome::emailNotVerified},
        OutcomeCase{"Suspended", scriptedLogin(403, {{"code", "ACCOUNT_SUSPENDED"}}), kPassword,
                    LoginOutcome::accountSuspended},
        OutcomeCase{"Deactivated", scriptedLogin(401, {{"code", "ACCOUNT_DEACTIVATED"}}), kPassword,
                    LoginOutcome::accountDeactivated},
        OutcomeCase{"PendingPayment",
                    oneUser({{"status", "pending_payment"}, {"linkInLogin", false}}), kPassword,
                    LoginOutcome::pendingPayment, true},
        OutcomeCase{"PendingActivation",
                    oneUser({{"status", "pending_activation"}, {"linkInLogin", false}}), kPassword,
                    LoginOutcome::pendingActivation, true},
        OutcomeCase{"StillActivating", oneUser({{"linkInLogin", false}, {"activating", true}}),
                    kPassword, LoginOutcome::pendingActivation, true},
        OutcomeCase{"Expired", oneUser({{"status", "expired"}, {"linkInLogin", false}}), kPassword,
                    LoginOutcome::expired, true},
        OutcomeCase{"PendingVerificationIsGeneric",
                    oneUser({{"status", "pending_verification"}, {"linkInLogin", false}}),
                    kPassword, LoginOutcome::generic, true},
        OutcomeCase{"UnknownStatusIsGeneric",
                    oneUser({{"status", "Active"}, {"linkInLogin", false}}), kPassword,
                    LoginOutcome::generic, true},
        // A 403 without a code is taken for the gate's: retried once, then the app is refused.
        OutcomeCase{"ForbiddenTwiceIsVerifyFailed",
                    [] {
                      auto account = oneUser();
                      const Json forbidden{{"status", 403}, {"json", {{"error", "blocked"}}}};
                      // Both attempts have to be refused, since a single 403 without a code would
                      // be followed by a successful retry.
                      account["script"]["/api/public/login"] = Json::array({forbidden, forbidden});
                      return account;
                    }(),
                    kPassword, LoginOutcome::verifyFailed},
        OutcomeCase{"ServerErrorIsGeneric", scriptedLogin(500, Json::object()), kPassword,
                    LoginOutcome::generic},
        OutcomeCase{"ActiveWithoutTokenIsGeneric",
                    loginAnswer({{"account_status", "active"}, {"user_id", "user-ana"}}), kPassword,
                    LoginOutcome::generic},
        OutcomeCase{"ATokenOfAnotherTypeIsGeneric",
                    loginAnswer({{"session_token", 12345678}, {"account_status", "active"}}),
                    kPassword, LoginOutcome::generic},
        OutcomeCase{"AnEmptyAnswerIsGeneric", loginAnswer(Json::array()), kPassword,
                    LoginOutcome::generic},
        OutcomeCase{"NoSubscriptionInTheAccountsAnswerIsGeneric",
                    [] {
                      auto account = oneUser({{"linkInLogin", false}});
                      // The request succeeds but the link is an empty string, which must count as
                      // having none and not be passed to the import.
                      account["script"]["/api/public/account/subscription"] =
                          Json::array({{{"json", {{"subscription_url", ""}}}}});
                      return account;
                    }(),
                    kPassword, LoginOutcome::generic, true},
        OutcomeCase{"ANewerLinkNeedsAnUpdate", oneUser({{"linkVersion", 3}}), kPassword,
                    LoginOutcome::updateRequired, true},
        OutcomeCase{"ALinkTheImportRefusesIsGeneric",
                    loginAnswer({{"session_token", "st-scripted-token-0001"},
                                 {"account_status", "expired"},
                                 {"subscription_url", "https://not-a-link.example/sub"}}),
                    kPassword, LoginOutcome::generic, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginNotifierTest, ALinkInTheAnswerIsImportedWhateverTheStatus) {
  // The link stays in the answer, since linkInLogin isn't switched off. The same status without a
  // link ends as LoginOutcome::expired in the table above.
  start(oneUser({{"status", "expired"}}));
  EXPECT_EQ(login(kEmail, kPassword), LoginState::succeeded());
  EXPECT_TRUE(world_->onlyProfile());
}

TEST_F(LoginNotifierTest, WithAProfileStoredTheImportIsRefusedAsGeneric) {
  start(oneUser());
  ASSERT_EQ(login(kEmail, kPassword), LoginState::succeeded());
  // The flag follows the database with a delay. Without this wait the second sign-in could still
  // see a device without a profile.
  ASSERT_TRUE(testing::spinUntil(
      [&] { return world_->container().read(profiles::hasAnyProfileProvider).valueOr(false); }));
  EXPECT_EQ(login(kEmail, kPassword), LoginState::endedWith(LoginOutcome::generic));
  // The refused import leaves the stored profile alone and adds no second one.
  EXPECT_EQ(world_->rows().size(), 1u);
}

// ---- the service not reached, stalled, answering garbage
// ------------------------------------------

TEST_F(LoginNotifierTest, AServiceNotReachedIsUnreachable) {
  start(oneUser());
  // A port that was free a moment ago, so a connection to it is expected to be refused.
  useService("https://127.0.0.1:" + std::to_string(testing::freeLoopbackPort()));
  EXPECT_EQ(login(kEmail, kPassword), LoginState::endedWith(LoginOutcome::unreachable));
}

TEST_F(LoginNotifierTest, AStalledServiceIsUnreachableAfterItsTimeOut) {
  auto account = oneUser();
  // The very first request of a sign-in hangs, so the time limit has to end it; there is no answer
  // to map.
  account["script"]["/api/public/pow/challenge"] = Json::array({{{"behaviour", "stall"}}});
  start(account);
  useService(origin_, 300ms);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(login(kEmail, kPassword), LoginState::endedWith(LoginOutcome::unreachable));
  // Below the default limit of 15 seconds, so the bound fails if the 300 ms given above didn't
  // reach the client.
  EXPECT_LT(clock.elapsed(), 10000);
}

TEST_F(LoginNotifierTest, AnAnswerCutShortIsUnreachable) {
  auto account = oneUser();
  // The body breaks off after the answer has begun. That counts as a failed connection, not as a
  // bad answer, and the token in it must not be used.
  account["script"]["/api/public/login"] = Json::array(
      {{{"behaviour", "truncate"}, {"json", {{"session_token", "st-cut-short-0001"}}}}});
  start(account);
  EXPECT_EQ(login(kEmail, kPassword), LoginState::endedWith(LoginOutcome::unreachable));
}

TEST_F(LoginNotifierTest, GarbageAndHugeAnswersEndAsGeneric) {
  // A page that isn't JSON, a body of 3 MiB with a good status and one with a 502. In contrast to
  // the answer cut short, these did arrive, so the outcome is generic and not unreachable.
  for (const Json& answer :
       {Json{{"text", "<html>maintenance</html>"}}, Json{{"filler", 3 * 1024 * 1024}},
        Json{{"status", 502}, {"filler", 3 * 1024 * 1024}}}) {
    // The start of the scripted answer is enough to tell the rows apart.
    SCOPED_TRACE(answer.dump().substr(0, 60));
    auto account = oneUser();
    account["script"]["/api/public/login"] = Json::array({answer});
    start(account);
    EXPECT_EQ(login(kEmail, kPassword), LoginState::endedWith(LoginOutcome::generic));
    listening_.clear();
  }
}

TEST_F(LoginNotifierTest, AChallengeTooHardIsAnUnexpectedFailure) {
  auto account = oneUser();
  // A difficulty that the client refuses to work on at all, in contrast to the 32 used further
  // down, which it does start.
  account["script"]["/api/public/pow/challenge"] =
      Json::array({{{"json", {{"challenge", "c"}, {"difficulty", 40}}}}});
  start(account);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(login(kEmail, kPassword), LoginState::endedWith(LoginOutcome::generic));
  // Quick enough to show that no search for a proof was begun; the log line and the missing
  // sign-in request say the same.
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_TRUE(log.has("LoginNotifier", "unexpected login failure"));
  EXPECT_EQ(count("/api/public/login"), 0u);
}

// ---- the phase ---------------------------------------------------------------------------------

TEST_F(LoginNotifierTest, ASecondSignInWhileOneRunsIsIgnored) {
  auto account = oneUser();
  // The delay keeps the first sign-in running while the second is tried. The answer has no link
  // and an expired status, so the outcome at the end can be traced to the first call.
  account["script"]["/api/public/login"] = Json::array(
      {{{"json", {{"session_token", "st-slow-answer-0001"}, {"account_status", "expired"}}},
        {"delayMs", 300}}});
  start(account);
  // Not awaited: the state must already be submitting when the call returns, so a second press has
  // no gap to slip through.
  auto first = notifier()->login(kEmail, kPassword);
  EXPECT_EQ(world_->container().read(loginNotifierProvider), LoginState::submitting());
  // Comes back at once without touching the state. If it had started, the counts of challenges and
  // sign-ins below would be 2.
  await(notifier()->login(kEmail, "another-password-1"));
  EXPECT_EQ(world_->container().read(loginNotifierProvider), LoginState::submitting());
  // Waits for the phase to change, because the outcome of the first call is what the last check
  // reads.
  ASSERT_TRUE(testing::spinUntil(
      [&] {
        return world_->container().read(loginNotifierProvider).phase != LoginPhase::submitting;
      },
      30s));
  EXPECT_EQ(count("/api/public/pow/challenge"), 1u);
  EXPECT_EQ(count("/api/public/login"), 1u);
  EXPECT_EQ(world_->container().read(loginNotifierProvider),
            LoginState::endedWith(LoginOutcome::expired));
}

TEST_F(LoginNotifierTest, TheHolderGoingCancelsItsSignIn) {
  auto account = oneUser();
  // Hard enough that the search is still going on when the listeners leave, but still accepted by
  // the client.
  account["script"]["/api/public/pow/challenge"] =
      Json::array({{{"json", {{"challenge", "hard"}, {"difficulty", 32}}}}});
  start(account);
  auto running = notifier()->login(kEmail, kPassword);
  // Once the challenge has been requested the sign-in is under way, so what follows interrupts a
  // real attempt.
  ASSERT_TRUE(testing::spinUntil([&] { return count("/api/public/pow/challenge") == 1; }));
  QElapsedTimer clock;
  clock.start();
  // Dropping the last listeners lets the notifier go, which has to stop the search for a proof
  // too.
  listening_.clear();
  ASSERT_TRUE(testing::spinUntil([&] { return running.isReady(); }, 10s));
  EXPECT_LT(clock.elapsed(), 3000);
  // The attempt ended inside the challenge, so the credentials were not sent.
  EXPECT_EQ(count("/api/public/login"), 0u);
}

// ---- re-authorisation mode
// ------------------------------------------------------------------------

TEST_F(LoginNotifierTest, ReauthorisationOfTheSameAccountKeepsOnlyTheCredentials) {
  start(oneUser());
  const auto state = login(
      kEmail, kPassword,
      {.importMode = false, .expectedSource = origin_ + "/sub/ana", .expectedUserId = "user-ana"});
  EXPECT_EQ(state, LoginState::succeeded());
  EXPECT_TRUE(storedToken());
  EXPECT_EQ(storedUserId(), "user-ana");
  EXPECT_TRUE(world_->rows().empty());
  // With importMode off the link serves for comparison only, so the subscription itself isn't
  // fetched.
  EXPECT_EQ(count("/sub/ana"), 0u);
}

TEST_F(LoginNotifierTest, ReauthorisationOfAnotherAccountStoresNothing) {
  struct Case {
    const char* name;
    Json account;
    LoginOptions options;
    LoginOutcome outcome;
  };
  // A single mismatch is enough: a different source, a missing link when a source is expected, or
  // a different user id. The last row expects nothing in particular but gets no token, which is
  // generic and not a mismatch.
  const std::vector<Case> cases{
      {"another source",
       oneUser(),
       {.importMode = false, .expectedSource = "https://127.0.0.1:1/sub/other"},
       LoginOutcome::accountMismatch},
      {"no link in the answer",
       oneUser({{"linkInLogin", false}}),
       {.importMode = false, .expectedSource = "https://127.0.0.1:1/sub/ana"},
       LoginOutcome::accountMismatch},
      {"another user id",
       oneUser(),
       {.importMode = false, .expectedUserId = "user-bob"},
       LoginOutcome::accountMismatch},
      {"no session token",
       loginAnswer({{"user_id", "user-ana"}}),
       {.importMode = false},
       LoginOutcome::generic},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.account);
    EXPECT_EQ(login(kEmail, kPassword, c.options), LoginState::endedWith(c.outcome));
    // The comparison has to come before anything is kept. Otherwise the device would hold the
    // token of one account beside the profile of another.
    EXPECT_FALSE(storedToken());
    EXPECT_FALSE(storedUserId());
    listening_.clear();
  }
}

TEST(MatchesProfileSourceTest, OnlyALinkToExactlyTheSource) {
  const auto& links = profiles::test::linkWriter();
  const std::string source = "https://sub.example/s/abc";
  // The source is given as a plain address and the first argument as an import link, so the link
  // has to be read before the two can be compared.
  EXPECT_TRUE(matchesProfileSource(links.importLink(source), source));
  // The comparison is exact: a slash at the end is enough to make it another source.
  EXPECT_FALSE(matchesProfileSource(links.importLink(source + "/"), source));
  // A link of a newer version doesn't match even for the same address, just as a sign-in can't
  // import one and asks for an update.
  EXPECT_FALSE(matchesProfileSource(links.importLink(source, 3), source));
  // The plain address isn't an import link, so it doesn't match even itself; an empty or absent
  // link doesn't match either.
  EXPECT_FALSE(matchesProfileSource(source, source));
  EXPECT_FALSE(matchesProfileSource(std::string(), source));
  EXPECT_FALSE(matchesProfileSource(std::nullopt, source));
}

// ---- the log ------------------------------------------------------------------------------------

TEST_F(LoginNotifierTest, NeitherThePasswordNorTheTokenReachesALogLine) {
  // This account takes the longest way through a sign-in, with a refused request for the link and
  // a re-authorisation, so the password and the token are each used more than once before the log
  // is searched.
  start(oneUser({{"linkInLogin", false}, {"reauthRequired", true}}));
  ASSERT_EQ(login(kEmail, kPassword), LoginState::succeeded());
  const auto token = storedToken();
  // Needed before the search, which dereferences the token to look for its exact text.
  ASSERT_TRUE(token);
  const auto text = log.allText();
  EXPECT_EQ(text.find(kPassword), std::string::npos);
  EXPECT_EQ(text.find(*token), std::string::npos);
}

}  // namespace
}  // namespace vesk::account

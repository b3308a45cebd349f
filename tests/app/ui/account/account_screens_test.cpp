/*
 * Drives the account pages by clicks and keys in a real window and checks what they show against
 * what the scripted service was asked and what was stored. A test describes its account as JSON
 * and calls start() first, since that creates the window, the router and the world the other
 * helpers use. It then waits for a route or an item before reading from the page, because pages
 * and answers arrive later. The outcome suites run one body over a table of cases, where null
 * stands for a service that can't be reached. Verdicts, set directly or answered by the
 * subscription server, move the router to the renewal page and back.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "account/session/logout_notifier.h"
#include "account_screen_fixture.h"
#include "ui/account/disclosure_model.h"

namespace vesk::ui {
namespace {

using namespace std::chrono_literals;
using account::test::accountUser;
using account::test::kEmail;
using account::test::kPassword;
using account::test::oneAccountUser;
using test::Json;

// Has 18 characters, so it passes the form's minimum of 10 and the request is really sent.
constexpr char kNewPassword[] = "brand-new-password";

// Builds a scripted reply: answer(403, {{"code", "X"}}) gives {"status": 403, "json": {"code":
// "X"}}.
Json answer(int status, Json body) { return Json{{"status", status}, {"json", std::move(body)}}; }

class AccountScreensTest : public test::AccountScreenTest {};

// ---- sign-up, verification and sign-in, end to end

TEST_F(AccountScreensTest, RegisterVerifyAndSignIn) {
  testing::rememberSecret(kNewPassword);
  // The service starts without users, so the later sign-in can only succeed with the account made
  // here. Until its address is verified, that account's sign-in is refused.
  Json account{{"users", Json::array()},
               {"signUp", {{"unverifiedLogin", "refused"}, {"subscription", "/sub/ana"}}}};
  start(account);
  ASSERT_TRUE(onScreen("auth"));
  click("welcomeRegister");
  ASSERT_TRUE(onScreen("register"));

  // Every field is checked, every time, and nothing is sent while one is wrong.
  type("signUpEmail", "bo@localhost");
  // Each value breaks one rule: the address has no dot in its domain, "short" has 5 of the 10
  // characters required, and "Bo." contains a full stop. All three errors must show after a single
  // click.
  type("signUpPassword", "short");
  type("signUpDisplayName", "Bo.");
  click("signUpSubmit");
  EXPECT_EQ(textOf("signUpEmailError"), "Enter a valid email address");
  EXPECT_EQ(textOf("signUpPasswordError"), "Password must be at least 10 characters");
  EXPECT_EQ(textOf("signUpDisplayNameError"), "Use only letters, numbers, spaces, _ and -");
  EXPECT_EQ(world().count("/api/public/register"), 0u);

  // The blanks around the address are dropped, as the text of the next page shows. The display
  // name below uses a letter, a space, a digit and a hyphen, which are all allowed.
  type("signUpEmail", "  bo@vesk.test ");
  type("signUpPassword", kNewPassword);
  type("signUpDisplayName", "Bo Ana-2");
  // Enter in the last field submits the form just as the button does.
  pressEnter("signUpDisplayName");
  ASSERT_TRUE(onScreen("verifyEmail"));
  // Exactly one: the rejected attempt sent nothing and Enter submitted once.
  EXPECT_EQ(world().count("/api/public/register"), 1u);
  EXPECT_EQ(textOf("verifyBody"),
            "We've sent a verification link to bo@vesk.test. Open it to activate your account, "
            "then sign in.");
  // The sign-up page was replaced: going back lands on the welcome screen.
  EXPECT_EQ(router().rootStack()->count(), 2);

  click("verifyResend");
  ASSERT_TRUE(waitShown("verifyResendStatus"));
  EXPECT_EQ(textOf("verifyResendStatus"), "If an account exists, we've sent another email.");
  EXPECT_EQ(world().count("/api/public/resend-verification"), 1u);

  click("verifyBackToSignIn");
  ASSERT_TRUE(onScreen("login"));
  type("signInEmail", "bo@vesk.test");
  type("signInPassword", kNewPassword);
  click("signInSubmit");
  // Not verified yet: the verification page again, for the address.
  ASSERT_TRUE(onScreen("verifyEmail"));
  EXPECT_TRUE(textOf("verifyBody").contains("bo@vesk.test"));

  // The mailed link, opened in the browser.
  const auto opened =
      testing::await(world()
                         .container()
                         .read(account::authApiClientProvider)
                         ->http()
                         .get(QUrl(QString::fromStdString(
                             world().origin() + "/account/verify-email?email=bo%40vesk.test"))));
  // A failed request has no status to read, so the result is tested before its status code.
  ASSERT_TRUE(opened && opened->statusCode == 200);

  click("backButton");
  ASSERT_TRUE(onScreen("login"));
  // Nothing is typed again: the sign-in page stayed beneath the verification page and still holds
  // the address and password.
  click("signInSubmit");
  // Home comes only after the sign-in and the import of its subscription, so the limit is twice
  // the usual 30 seconds.
  ASSERT_TRUE(onScreen("home", 60s));
  ASSERT_TRUE(world().world().onlyProfile());
  EXPECT_TRUE(world().storedToken());
}

// ---- the sign-in screen's form and every outcome it tells

TEST_F(AccountScreensTest, TheSignInFormIsCheckedBeforeAnythingIsSent) {
  start(oneAccountUser());
  router().push(QStringLiteral("/auth/login"));
  ASSERT_TRUE(onScreen("login"));
  // Blanks alone count as an empty address, even with a valid password beside them.
  type("signInEmail", "   ");
  type("signInPassword", kPassword);
  click("signInSubmit");
  EXPECT_EQ(textOf("signInFormError"), "Enter your email");
  type("signInEmail", kEmail);
  // Typing an empty text sends no keys and just clears the field, leaving the password as the one
  // thing missing.
  type("signInPassword", "");
  click("signInSubmit");
  EXPECT_EQ(textOf("signInFormError"), "Enter your password");
  // No challenge was requested, so neither click got past the form's own checks.
  EXPECT_EQ(world().count("/api/public/pow/challenge"), 0u);
}

// One row of the sign-in table: how the account or the password differs from a working one, and
// what the page must then show.
struct SignInCase {
  // Becomes the end of the test's name, so it must be unique in the table and made of letters and
  // digits.
  const char* name;
  Json user;  // extra keys of the scenario's user
  const char* password;
  const char* text;  // the outcome's text; null for the unreachable notice
  // Whether the button that opens the account page is offered with the text.
  bool accountPage;
};

class SignInOutcomeTest : public test::AccountScreenTest,
                          public ::testing::WithParamInterface<SignInCase> {};

// Each case signs in through the form with a valid address; the scenario or the password alone
// decides the outcome.
TEST_P(SignInOutcomeTest, ShowsTheOutcomesText) {
  const auto& c = GetParam();
  start(Json{{"users", Json::array({accountUser(c.user)})}});
  // Needs the world that start() made, and has to come before the form is submitted.
  if (!c.text) world().useUnreachableService();
  router().push(QStringLiteral("/auth/login"));
  ASSERT_TRUE(onScreen("login"));
  testing::rememberSecret(c.password);
  type("signInEmail", kEmail);
  type("signInPassword", c.password);
  click("signInSubmit");
  // The unreachable notice and the outcome text exclude each other, so each branch also checks
  // that the other one is absent.
  if (!c.text) {
    ASSERT_TRUE(waitShown("signInUnreachable"));
    EXPECT_FALSE(shown("signInOutcome"));
    EXPECT_FALSE(shown("signInOpenAccount"));
  } else {
    ASSERT_TRUE(waitShown("signInOutcome"));
    EXPECT_EQ(textOf("signInOutcome"), c.text);
    EXPECT_FALSE(shown("signInUnreachable"));
    // Compared with the table's value, so a button that shows where it shouldn't fails the test as
    // well as a missing one.
    EXPECT_EQ(shown("signInOpenAccount"), c.accountPage);
  }
  // The fields keep their text for another try, and the form takes it again.
  EXPECT_EQ(textOf("signInEmailInput"), kEmail);
  EXPECT_TRUE(item("signInSubmit")->isEnabled());
  EXPECT_EQ(router().routeName(), "login");
  // A sign-in that failed must leave no profile in the database.
  EXPECT_TRUE(world().world().rows().empty());
}

// WrongPassword scripts nothing and lets the service judge the password. The loginError cases
// replace the reply to the sign-in, while the others change the account itself. PendingActivation
// and StillActivating reach the same text by different keys, the first by its status and the
// second by the activating flag.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, SignInOutcomeTest,
    ::testing::Values(
        SignInCase{"WrongPassword", Json::object(), "not-my-password-1",
                   "Email or password is incorrect.", false},
        SignInCase{"Suspended",
                   {{"loginError", answer(403, {{"code", "ACCOUNT_SUSPENDED"}})}},
                   kPassword,
                   "Your account isn't active. Visit your account page to renew.",
                   true},
        SignInCase{"Deactivated",
                   {{"loginError", answer(403, {{"code", "ACCOUNT_DEACTIVATED"}})}},
                   kPassword,
                   "This account has been disabled. Please contact support.",
                   true},
        SignInCase{"PendingPayment",
                   {{"status", "pending_payment"}, {"linkInLogin", false}},
                   kPassword,
                   "Your account is waiting for payment. Complete it on your account page, then "
                   "sign in again.",
                   true},
        SignInCase{"PendingActivation",
                   {{"status", "pending_activation"}, {"linkInLogin", false}},
                   kPassword,
                   "Your account is activating. Please check back in a few minutes.",
                   false},
        SignInCase{"StillActivating",
                   {{"linkInLogin", false}, {"activating", true}},
                   kPassword,
                   "Your account is activating. Please check back in a few minutes.",
                   false},
        SignInCase{"Expired",
                   {{"status", "expired"}, {"linkInLogin", false}},
                   kPassword,
                   "Your subscription has ended. Renew it on your account page, then sign in "
                   "again.",
                   true},
        SignInCase{"AppNotVerified",
                   {{"loginError", answer(403, {{"code", "APP_ATTESTATION"}})}},
                   kPassword,
                   "Couldn't verify the app. Please try again.",
                   false},
        SignInCase{"NewerLinkVersion",
                   {{"linkVersion", 9}},
                   kPassword,
                   "This account needs a newer version of Vesk. Please update the app, then sign "
                   "in again.",
                   false},
        SignInCase{"ServerError",
                   {{"loginError", answer(500, {{"error", "boom"}})}},
                   kPassword,
                   "Something went wrong. Please try again later.",
                   false},
        SignInCase{"Unreachable", Json::object(), kPassword, nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the sign-up screen's outcomes

struct SignUpCase {
  // Ends the name of the test, under the same rule as in the sign-in table: unique, letters and
  // digits.
  const char* name;
  Json answer;  // null: the service is not reached
  // Null exactly when the answer is null. The body picks the service's state by the answer and the
  // expected items by this text, so the two must agree.
  const char* text;
};

class SignUpOutcomeTest : public test::AccountScreenTest,
                          public ::testing::WithParamInterface<SignUpCase> {};

// The form is filled with valid values each time, so the request goes out and only its answer
// varies.
TEST_P(SignUpOutcomeTest, ShowsTheOutcomesText) {
  const auto& c = GetParam();
  Json account = oneAccountUser();
  // The reply is scripted for this path alone. With a null answer nothing is scripted and the
  // service is cut off after start() instead.
  if (!c.answer.is_null()) account["script"]["/api/public/register"] = Json::array({c.answer});
  start(account);
  if (c.answer.is_null()) world().useUnreachableService();
  router().push(QStringLiteral("/auth/register"));
  ASSERT_TRUE(onScreen("register"));
  testing::rememberSecret(kNewPassword);
  type("signUpEmail", "bo@vesk.test");
  type("signUpPassword", kNewPassword);
  type("signUpDisplayName", "Bo");
  click("signUpSubmit");
  if (!c.text) {
    ASSERT_TRUE(waitShown("signUpUnreachable"));
    EXPECT_FALSE(shown("signUpOutcome"));
  } else {
    ASSERT_TRUE(waitShown("signUpOutcome"));
    EXPECT_EQ(textOf("signUpOutcome"), c.text);
  }
  // The user stays on the form and can correct the entry or try again.
  EXPECT_EQ(router().routeName(), "register");
}

// A 400 shows the service's own "error" text, or "request failed" when there is none; 429, 403 and
// 500 have fixed texts. Json::object() is an answer with an empty body, whereas Json() is null and
// means no answer at all.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, SignUpOutcomeTest,
    ::testing::Values(
        SignUpCase{"TheServicesText", answer(400, {{"error", "Display name is taken"}}),
                   "Display name is taken"},
        SignUpCase{"ABadRequestWithoutText", answer(400, Json::object()), "request failed"},
        SignUpCase{"TooMany", answer(429, Json::object()),
                   "Too many attempts from this network. Please try again later."},
        SignUpCase{"AppNotVerified", answer(403, {{"code", "APP_ATTESTATION"}}),
                   "Couldn't verify the app. Please try again."},
        SignUpCase{"ServerError", answer(500, Json::object()),
                   "Something went wrong. Please try again later."},
        SignUpCase{"Unreachable", Json(), nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the welcome screen

TEST_F(AccountScreensTest, AnEmptyClipboardIsToldAndNothingElseHappens) {
  start(oneAccountUser());
  ASSERT_TRUE(onScreen("auth"));
  // The clipboard is shared by the whole process, so it is emptied explicitly instead of relying
  // on what earlier tests left there.
  QGuiApplication::clipboard()->setText(QString());
  click("welcomePaste");
  EXPECT_EQ(toast(), "Clipboard is empty");
  EXPECT_EQ(toastType(), "error");
  EXPECT_TRUE(world().world().rows().empty());
}

// Checks the welcome page in the middle of an import, so the answer has to be slow enough to leave
// a moment to look.
TEST_F(AccountScreensTest, TheClipboardsLinkIsImportedWhileTheButtonsWait) {
  start(oneAccountUser());
  ASSERT_TRUE(onScreen("auth"));
  // The subscription answers late, so the import is still running when the buttons are looked at.
  auto slow = Json::parse(account::test::kServedConfig);
  // The click returns about 30 ms after it is made, so a delay of 800 ms leaves ample time for the
  // two checks below before the import can finish.
  slow["delayMs"] = 800;
  world().serveSubscriptions(Json{{"/sub/ana", slow}});
  QGuiApplication::clipboard()->setText(QString::fromStdString(world().linkOf("/sub/ana")));
  click("welcomePaste");
  // Checked at once and not waited for: the busy sign must already be there when the click
  // returns.
  ASSERT_TRUE(shown("welcomeBusy"));
  EXPECT_FALSE(item("welcomeSignIn")->isEnabled());
  ASSERT_TRUE(onScreen("home", 60s));
  EXPECT_TRUE(world().world().onlyProfile());
  // The link must not stay on the clipboard for the tests that follow.
  QGuiApplication::clipboard()->clear();
}

// The link is offered twice, refused and then accepted, to show that nothing is fetched before the
// confirmation.
TEST_F(AccountScreensTest, ADeepLinkOfTheFirstStartIsImportedOnlyOnceConfirmed) {
  start(oneAccountUser());
  ASSERT_TRUE(onScreen("auth"));
  // A link handed to the app while no profile exists waits for the welcome screen.
  container().notifier(pendingImportLinkProvider)->set(world().linkOf("/sub/ana"));
  ASSERT_TRUE(waitShown("dialogConfirm"));
  EXPECT_EQ(textOf("dialogTitle"), "Import this subscription?");
  // The link is taken out of the provider when the question opens, so the same hand-over isn't
  // asked about again.
  EXPECT_FALSE(container().read(pendingImportLinkProvider));
  click("dialogCancel");
  // An import started despite the refusal would need a moment to show, so the checks wait before
  // they look for rows and requests.
  testing::spinFor(200ms);
  EXPECT_TRUE(world().world().rows().empty());
  EXPECT_EQ(world().count("/sub/ana"), 0u);

  // A refusal isn't remembered: the same link handed over again raises the question again.
  container().notifier(pendingImportLinkProvider)->set(world().linkOf("/sub/ana"));
  ASSERT_TRUE(waitShown("dialogConfirm"));
  click("dialogConfirm");
  ASSERT_TRUE(onScreen("home", 60s));
  EXPECT_TRUE(world().world().onlyProfile());
}

// Both pages name their button "disclosureAccept", so the test waits for the second route before
// it clicks again. Each consent is read from its own provider after its page has been accepted.
TEST_F(AccountScreensTest, TheDisclosuresAreReachedFromTheWelcomeScreenAndRecordTheConsent) {
  start(oneAccountUser());
  ASSERT_TRUE(onScreen("auth"));
  click("welcomeVpnDisclosure");
  ASSERT_TRUE(onScreen("vpnDisclosure"));
  click("disclosureAccept");
  ASSERT_TRUE(onScreen("dataDisclosure"));
  EXPECT_TRUE(container().read(vpnDisclosureAcceptedProvider()));
  click("disclosureAccept");
  // Home, which without a profile is the welcome screen.
  ASSERT_TRUE(onScreen("auth"));
  EXPECT_TRUE(container().read(dataDisclosureAcceptedProvider()));
}

// ---- renewal

TEST_F(AccountScreensTest, AnExpiredVerdictOpensTheRenewalScreenWhichFollowsIt) {
  start(oneAccountUser());
  signInThroughTheScreen();
  account::AccountExpiry details{.billingPeriod = "monthly",
                                 .expiresAt = QDateTime(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC)};
  // Only the verdict is set; the router moves to the renewal page by itself.
  setVerdict(account::AccountExpired{details, account::utcNow()});
  ASSERT_TRUE(onScreen("renew"));
  EXPECT_EQ(textOf("authTitle"), "Subscription expired");
  // The period and the date come from the details: "monthly" and 7 March 2025 give "Your monthly
  // plan ended on Mar 7, 2025."
  EXPECT_EQ(item("planEndNotice")->property("message").toString(),
            "Your monthly plan ended on Mar 7, 2025.");
  EXPECT_TRUE(shown("renewOnWebsite"));

  // A check that finds the account still expired says so.
  click("checkAgain");
  ASSERT_TRUE(waitShown("checkResult"));
  // The check forced one refresh. onRefresh_ is still unset, so the verdict stayed expired and the
  // page says so.
  EXPECT_EQ(refreshes_, 1);
  EXPECT_EQ(textOf("checkResult"),
            "Still expired. If you've just renewed, give it a minute and try again.");

  // Renewed meanwhile: the next check's answer turns the verdict active.
  onRefresh_ = [this] { setVerdict(account::AccountActive{}); };
  // The forced refresh calls onRefresh_ before it ends, so the verdict is already active when the
  // check gets its result.
  click("checkAgain");
  ASSERT_TRUE(onScreen("home"));
  EXPECT_EQ(toast(), "Your subscription is active again.");
}

// Two codes are set one after the other to show that the page already open changes its message.
TEST_F(AccountScreensTest, AnUnavailableAccountIsExplainedByItsCode) {
  start(oneAccountUser());
  signInThroughTheScreen();
  setVerdict(account::AccountUnavailable{"ACCOUNT_DEACTIVATED", account::utcNow()});
  ASSERT_TRUE(onScreen("renew"));
  EXPECT_EQ(textOf("authTitle"), "Account unavailable");
  EXPECT_EQ(item("unavailableNotice")->property("message").toString(),
            "This account has been closed and can't be renewed.");
  EXPECT_TRUE(shown("renewalContactSupport"));
  // An expired account can be checked again; for this code the page offers contact with support
  // instead.
  EXPECT_FALSE(shown("checkAgainBlock"));
  // Another blocking verdict does not open a second page; closing goes back home.
  setVerdict(account::AccountUnavailable{"ACCOUNT_LOCKED", account::utcNow()});
  // Home and one renewal page: the second verdict reused the page instead of pushing another.
  EXPECT_EQ(router().rootStack()->count(), 2);
  EXPECT_EQ(item("unavailableNotice")->property("message").toString(),
            "This account can't be renewed. If you think this is a mistake, contact us and we'll "
            "look into it.");
  click("renewalClose");
  EXPECT_TRUE(onScreen("home"));
}

TEST_F(AccountScreensTest, TheRenewalScreenLogsOutAfterTheQuestion) {
  start(oneAccountUser());
  signInThroughTheScreen();
  setVerdict(account::AccountExpired{{}, account::utcNow()});
  ASSERT_TRUE(onScreen("renew"));
  // With empty details there is neither a period nor a date to name, so the short sentence is
  // shown.
  EXPECT_EQ(item("planEndNotice")->property("message").toString(), "Your subscription has ended.");
  click("renewalLogOut");
  ASSERT_TRUE(waitShown("dialogConfirm"));
  EXPECT_EQ(textOf("dialogTitle"), "Log out?");
  click("dialogConfirm");
  ASSERT_TRUE(onScreen("auth", 30s));
  // The log-out removes both the stored profile and the account token, and the welcome page
  // follows.
  EXPECT_TRUE(world().world().rows().empty());
  EXPECT_FALSE(world().storedToken());
}

// The second argument of start() makes the refresh really ask the subscription server. The verdict
// therefore comes from the server's answers, with no setVerdict() in this test.
TEST_F(AccountScreensTest, TheSubscriptionServersVerdictLeadsToRenewalAndBack) {
  start(oneAccountUser(), true);
  signInThroughTheScreen();
  const Json served = Json::parse(account::test::kServedConfig);
  // The account's plan has ended: the subscription server says so at the next refresh.
  world().serveSubscriptions(
      {{"/sub/ana",
        {{"answers",
          Json::array({{{"error", {{"error_code", 4011}, {"billing_period", "monthly"}}}}})},
         {"tiers", {{"standby", Json::array({served})}}}}}});
  // Sign-in ends on home, so the card is laid over that page to give the test a refresh button.
  showSubscriptionCard();
  // This refresh fetches the error answer scripted above, which alone has to turn the account
  // expired and open the renewal page.
  click("profileRefresh");
  ASSERT_TRUE(onScreen("renew", 60s));
  EXPECT_EQ(textOf("authTitle"), "Subscription expired");
  // Still expired when asked again.
  click("checkAgain");
  ASSERT_TRUE(waitShown("checkResult", 60s));
  // Renewed: the next answer serves the subscription again.
  world().serveSubscriptions({{"/sub/ana", served}});
  // The same button as before, but now the subscription itself is served, which makes the account
  // active and closes the renewal page.
  click("checkAgain");
  ASSERT_TRUE(onScreen("home", 60s));
  EXPECT_EQ(toast(), "Your subscription is active again.");
}

// ---- the subscription card and logout

TEST_F(AccountScreensTest, TheSubscriptionCardCopiesTheTokenAndLogsOut) {
  start(oneAccountUser());
  signInThroughTheScreen();
  showSubscriptionCard();
  ASSERT_TRUE(waitShown("profileRow"));
  // The account is active after the sign-in, so there is nothing to renew.
  EXPECT_FALSE(shown("renewalRow"));
  click("tokenRow");
  // The expected token is read from the stored profile, independently of what the card shows.
  const auto token = world().world().onlyProfile()->sourceToken;
  ASSERT_TRUE(token);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), *token);
  EXPECT_EQ(toast(), "Token copied to clipboard. Save it somewhere safe.");
  // The token is cleared away so that it doesn't stay on the shared clipboard after the check.
  QGuiApplication::clipboard()->clear();

  click("profileRefresh");
  // Counted by the refresh that start() put in place of the real one, so no request is sent.
  EXPECT_EQ(refreshes_, 1);

  // "Cancel" keeps everything.
  click("logoutRow");
  ASSERT_TRUE(waitShown("dialogCancel"));
  EXPECT_EQ(textOf("dialogMessage"),
            "Logging out disconnects and removes your authentication token from this device. If "
            "you don't have the token saved, copy it first with “Copy your token”. Continue?");
  click("dialogCancel");
  // Gives a log-out that began despite "Cancel" time to show before the profile is looked for.
  testing::spinFor(100ms);
  EXPECT_TRUE(world().world().onlyProfile());

  click("logoutRow");
  ASSERT_TRUE(waitShown("dialogConfirm"));
  click("dialogConfirm");
  // While it runs the card's actions wait and a progress bar shows.
  EXPECT_TRUE(waitShown("logoutProgress"));
  // Read while the progress bar shows, so the log-out can't be started a second time.
  EXPECT_FALSE(item("logoutRow")->isEnabled());
  EXPECT_TRUE(item("profileRefresh")->isEnabled());
  ASSERT_TRUE(onScreen("auth", 30s));
  EXPECT_FALSE(world().storedToken());
  EXPECT_TRUE(world().world().rows().empty());
  // Without a profile the card takes no space.
  EXPECT_FALSE(shown("subscriptionCard"));
}

// The account stays unavailable throughout. Leaving the renewal page is allowed, and the card
// keeps a way back to it.
TEST_F(AccountScreensTest, TheSubscriptionCardOffersRenewalWhileTheAccountIsNotActive) {
  start(oneAccountUser());
  signInThroughTheScreen();
  setVerdict(account::AccountUnavailable{"ACCOUNT_PENDING", account::utcNow()});
  ASSERT_TRUE(onScreen("renew"));
  // The verdict doesn't change here, so the router doesn't force the renewal page open again.
  router().go(QStringLiteral("/home"));
  ASSERT_TRUE(onScreen("home"));
  showSubscriptionCard();
  ASSERT_TRUE(waitShown("renewalRow"));
  EXPECT_EQ(item("renewalRow")->property("title").toString(), "Account unavailable");
  EXPECT_EQ(item("profileRow")->property("subtitle").toString(), "Account unavailable");
  click("renewalRow");
  EXPECT_TRUE(onScreen("renew"));
}

TEST_F(AccountScreensTest, TheSettingsScreenCarriesTheSubscriptionCardUnderItsAccountHeading) {
  start(oneAccountUser());
  // A store plan billed quarterly, renewing on its own, with an expiry years away.
  Json served = Json::parse(account::test::kServedConfig);
  // These headers feed the summary checked below: the distant expiry shows as "Never", "quarter"
  // as "Quarterly", and "app_store" adds "Auto-renew".
  served["headers"] = {
      {"subscription-userinfo", "upload=1; download=2; total=0; expire=4102444800"},
      {"subscription-billing-period", "quarter"},
      {"subscription-payment-provider", "app_store"}};
  // Must come before the sign-in, whose import fetches this subscription and stores its plan.
  world().serveSubscriptions({{"/sub/ana", served}});
  signInThroughTheScreen();
  // Used for the active and for the expired account. An assertion that fails inside leaves only
  // this lambda, and the test goes on after the call.
  const auto openSettings = [&] {
    router().go(QStringLiteral("/settings"));
    ASSERT_TRUE(onScreen("settings"));
    ASSERT_TRUE(waitShown("subscriptionCard"));
    // The card's rows are laid out in the frame after it shows.
    ASSERT_TRUE(testing::spinUntil([&] { return item("subscriptionCard")->height() > 0; }));
  };
  openSettings();
  // The card stands in the page, between the account heading and the general group.
  auto* card = item("subscriptionCard");
  auto* general = item("generalGroup");
  ASSERT_TRUE(card && general);
  EXPECT_TRUE(item("subscriptionCardSlot")->isAncestorOf(card));
  // The card's lower edge is compared with the group's upper edge in scene coordinates, as the two
  // have different parents. Touching edges are accepted.
  EXPECT_LE(card->mapToScene({0, card->height()}).y(), general->mapToScene({0, 0}).y());

  // Active: no renewal row; the profile with its plan summary.
  EXPECT_FALSE(shown("renewalRow"));
  const auto profile = world().world().onlyProfile();
  ASSERT_TRUE(profile);
  EXPECT_EQ(item("profileRow")->property("title").toString().toStdString(), profile->name);
  EXPECT_EQ(item("profileRow")->property("subtitle").toString(),
            QString::fromUtf8("Renew date: Never\nQuarterly · Auto-renew"));
  click("tokenRow");
  ASSERT_TRUE(profile->sourceToken);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), *profile->sourceToken);
  EXPECT_EQ(toast(), "Token copied to clipboard. Save it somewhere safe.");
  QGuiApplication::clipboard()->clear();
  click("profileRefresh");
  EXPECT_EQ(refreshes_, 1);
  click("logoutRow");
  ASSERT_TRUE(waitShown("dialogCancel"));
  // The log-out is refused because the rest of the test needs the signed-in account.
  click("dialogCancel");

  // Expired: the renewal row leads to the renewal screen, the profile row says when it ended.
  account::AccountExpiry details{.endedAt = QDateTime(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC)};
  // The details carry the date the plan ended and no billing period, so the profile row names the
  // date alone.
  setVerdict(account::AccountExpired{details, account::utcNow()});
  ASSERT_TRUE(onScreen("renew"));
  // The settings are opened from the renewal page, and the card is looked up afresh with the new
  // verdict.
  openSettings();
  ASSERT_TRUE(shown("renewalRow"));
  EXPECT_EQ(item("renewalRow")->property("title").toString(), "Renew subscription");
  EXPECT_EQ(item("profileRow")->property("subtitle").toString(),
            "Your subscription ended on Mar 7, 2025.");
  click("renewalRow");
  EXPECT_TRUE(onScreen("renew"));
}

// ---- deletion

TEST_F(AccountScreensTest, DeletingTheAccountAfterTheQuestion) {
  start(oneAccountUser());
  signInThroughTheScreen();
  router().push(QStringLiteral("/account/delete"));
  ASSERT_TRUE(onScreen("deleteAccount"));
  // The email field may show at first; it goes once the page knows that the user is signed in, and
  // then the password alone is asked for.
  ASSERT_TRUE(testing::spinUntil([&] { return !shown("deleteEmail"); }));
  EXPECT_FALSE(shown("deleteNeedsSignIn"));

  click("deleteSubmit");
  // An empty password is reported on the form before the question is asked.
  EXPECT_EQ(textOf("deleteFormError"), "Enter your password");

  type("deletePassword", kPassword);
  click("deleteSubmit");
  ASSERT_TRUE(waitShown("dialogCancel"));
  EXPECT_EQ(textOf("dialogTitle"), "Delete your account?");
  EXPECT_EQ(textOf("dialogConfirm"), "Delete permanently");
  click("dialogCancel");
  testing::spinFor(200ms);
  // Neither the submit nor the refused question sent a deletion; the 200 ms before this give a
  // wrong request time to arrive.
  EXPECT_EQ(world().count("/api/public/account/delete"), 0u);

  // The password typed before is still in the field after "Cancel", and Enter raises the same
  // question as the button.
  pressEnter("deletePassword");
  ASSERT_TRUE(waitShown("dialogConfirm"));
  click("dialogConfirm");
  ASSERT_TRUE(onScreen("auth", 60s));
  EXPECT_EQ(toast(), "Your account has been deleted.");
  // One request in all, sent by the confirmation.
  EXPECT_EQ(world().count("/api/public/account/delete"), 1u);
  EXPECT_TRUE(world().world().rows().empty());
  EXPECT_FALSE(world().storedToken());
}

// One row of the deletion table; whatever goes wrong, the account must still be there afterwards.
struct DeleteCase {
  const char* name;
  // An empty array scripts nothing, so the service itself judges the request, as it does for the
  // wrong password.
  Json answers;  // scripted answers of the deletion
  bool unreachable;
  const char* password;
  const char* text;  // the start of the text shown
};

class DeleteOutcomeTest : public test::AccountScreenTest,
                          public ::testing::WithParamInterface<DeleteCase> {};

// Every case signs in normally and fails only at the deletion, after the question has been
// confirmed.
TEST_P(DeleteOutcomeTest, ShowsTheOutcomesTextAndKeepsTheAccount) {
  const auto& c = GetParam();
  Json account = oneAccountUser();
  if (!c.answers.empty()) account["script"]["/api/public/account/delete"] = c.answers;
  start(account);
  signInThroughTheScreen();
  // Cut off after the sign-in, which itself needs the service.
  if (c.unreachable) world().useUnreachableService();
  router().push(QStringLiteral("/account/delete"));
  ASSERT_TRUE(onScreen("deleteAccount"));
  testing::rememberSecret(c.password);
  type("deletePassword", c.password);
  click("deleteSubmit");
  ASSERT_TRUE(waitShown("dialogConfirm"));
  click("dialogConfirm");
  ASSERT_TRUE(waitShown("deleteOutcome"));
  // Only the start is compared: the text for a locked account goes on after "contact " with words
  // the table leaves open.
  EXPECT_TRUE(textOf("deleteOutcome").startsWith(c.text)) << textOf("deleteOutcome").toStdString();
  EXPECT_TRUE(item("deleteSubmit")->isEnabled());
  EXPECT_EQ(router().routeName(), "deleteAccount");
  // The profile stays on the device, and with the button enabled the user can try again.
  EXPECT_TRUE(world().world().onlyProfile());
}

// A 401 asks for the email and password again, although the password typed was right. The 403 and
// 409 cases are scripted with a code in the body, while 429 and 500 have an empty body and are
// told apart by status alone.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, DeleteOutcomeTest,
    ::testing::Values(
        DeleteCase{"WrongPassword", Json::array(), false, "not-my-password-1",
                   "That password isn't correct."},
        DeleteCase{"SessionNoLongerCounts", Json::array({answer(401, Json::object())}), false,
                   kPassword, "Please enter your email and password to confirm."},
        DeleteCase{"Locked", Json::array({answer(403, {{"code", "ACCOUNT_LOCKED"}})}), false,
                   kPassword,
                   "This account is under review, so it can't be deleted right now. Please "
                   "contact "},
        DeleteCase{"PaymentInFlight", Json::array({answer(409, {{"code", "PAYMENT_IN_FLIGHT"}})}),
                   false, kPassword,
                   "A payment is still processing. Please try again in about an hour."},
        DeleteCase{"RateLimited", Json::array({answer(429, Json::object())}), false, kPassword,
                   "Too many attempts. Please try again later."},
        DeleteCase{"ServerError", Json::array({answer(500, Json::object())}), false, kPassword,
                   "Something went wrong. Your account was not deleted."},
        DeleteCase{"Unreachable", Json::array(), true, kPassword,
                   "Couldn't reach the account service. Please try again."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk::ui

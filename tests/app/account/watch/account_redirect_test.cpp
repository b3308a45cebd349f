/*
 * Covers when a blocking account verdict opens the renewal screen: first the decision function as
 * a table, then the redirect provider acting on it. The provider tests run in a WatchWorld, where
 * the test sets the verdict, the current path and the booting flag, and reads back the route names
 * that were pushed. Each of them listens to accountRedirectProvider to set it going, and whether
 * the verdict is set before or after that decides if the redirect sees a start or a change.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "account/watch/account_redirect.h"
#include "captured_log.h"
#include "event_loop.h"
#include "watch_test_support.h"

namespace vesk::account {
namespace {

using namespace std::chrono_literals;
using test::WatchWorld;

const AccountState kActive = AccountActive{};
const AccountState kExpired = AccountExpired{{}, utcNow()};
const AccountState kUnavailable = AccountUnavailable{"ACCOUNT_SUSPENDED", utcNow()};

// One row of the decision table: the screen the user is on, the new verdict and the one before it.
struct NeedsCase {
  // Becomes the suffix of the generated test's name, so it has to be unique in the table and made
  // of letters, digits or underscores.
  const char* name;
  const char* path;
  AccountState next;
  // nullopt means that no verdict came before, as at start; a blocking verdict then counts as a
  // turn.
  std::optional<AccountState> previous;
  bool expected;
};

class NeedsRenewalScreenTest : public ::testing::TestWithParam<NeedsCase> {};

// The answer is true when the new verdict blocks, the previous one did not, and the path is not
// exempt. ExpiredToUnavailable is false for the second reason: the user was already blocked.
TEST_P(NeedsRenewalScreenTest, OnlyOnTheTurnToABlockingVerdictOutsideTheExemptScreens) {
  EXPECT_EQ(needsRenewalScreen(GetParam().path, GetParam().next, GetParam().previous),
            GetParam().expected);
}

// "/authors" gets the same answer as "/auth/login" because the exemption compares the beginning of
// the path and does not look for a segment border. "/home/proxies" shows that a path below a
// normal screen is still redirected.
INSTANTIATE_TEST_SUITE_P(
    Table, NeedsRenewalScreenTest,
    ::testing::Values(NeedsCase{"ActiveNever", "/home", kActive, std::nullopt, false},
                      NeedsCase{"ExpiredAtStart", "/home", kExpired, std::nullopt, true},
                      NeedsCase{"ActiveToExpired", "/home", kExpired, kActive, true},
                      NeedsCase{"ActiveToUnavailable", "/settings", kUnavailable, kActive, true},
                      NeedsCase{"ExpiredToUnavailable", "/home", kUnavailable, kExpired, false},
                      NeedsCase{"ExpiredAgain", "/home", kExpired, kExpired, false},
                      NeedsCase{"OnTheRenewalScreen", "/renew", kExpired, kActive, false},
                      NeedsCase{"OnTheSignIn", "/auth/login", kExpired, kActive, false},
                      NeedsCase{"OnADisclosure", "/disclosure/vpn", kExpired, kActive, false},
                      NeedsCase{"OnTheDeletion", "/account/delete", kExpired, kActive, false},
                      NeedsCase{"APlainPrefixTest", "/authors", kExpired, kActive, false},
                      NeedsCase{"TheLocations", "/home/proxies", kExpired, kActive, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AccountRedirectTest, OpensTheRenewalScreenOnceWhenTheVerdictTurnsBlocking) {
  testing::CapturedLog log;
  WatchWorld world;
  const auto keep =
      world.container().listen(accountRedirectProvider, [](const auto*, const auto&) {});
  EXPECT_TRUE(world.shell().pushed.empty());
  world.setVerdict(kExpired);
  ASSERT_EQ(world.shell().pushed, std::vector<std::string>{"renew"});
  EXPECT_TRUE(log.has("AccountRedirect", "account verdict on file; opening the renewal screen"));
  // Expired to unavailable, or a new time of the same verdict: no second page.
  world.setVerdict(kUnavailable);
  world.setVerdict(AccountExpired{{}, utcNow() + 1s});
  EXPECT_EQ(world.shell().pushed.size(), 1u);
}

TEST(AccountRedirectTest, ABlockingVerdictAtStartOpensItAtOnce) {
  // The verdict is in place before anything listens, so the redirect meets it on its first look,
  // without a previous verdict to compare with.
  WatchWorld world(kUnavailable);
  const auto keep =
      world.container().listen(accountRedirectProvider, [](const auto*, const auto&) {});
  EXPECT_EQ(world.shell().pushed, std::vector<std::string>{"renew"});
}

TEST(AccountRedirectTest, NoNavigationFromTheExemptScreens) {
  WatchWorld world;
  const auto keep =
      world.container().listen(accountRedirectProvider, [](const auto*, const auto&) {});
  for (const char* path : {"/auth/login", "/account/delete"}) {
    world.shell().path = path;
    // Going back to active first makes each round a fresh turn to blocking. Otherwise the second
    // path would stay without a push merely because the verdict was already expired.
    world.setVerdict(kActive);
    world.setVerdict(kExpired);
  }
  EXPECT_TRUE(world.shell().pushed.empty());
}

TEST(AccountRedirectTest, WaitsForTheFullRouteTreeWhileTheRouterBoots) {
  WatchWorld world;
  world.shell().booting = true;
  world.setVerdict(kExpired);
  const auto keep =
      world.container().listen(accountRedirectProvider, [](const auto*, const auto&) {});
  // With a retry each 250 ms, 600 ms cover two attempts, and both must hold back while the router
  // is booting.
  testing::spinFor(600ms);
  EXPECT_TRUE(world.shell().pushed.empty());
  world.shell().booting = false;
  // The next retry is due within 250 ms of the flag's change, so 2 s leave ample room on a slow
  // machine.
  EXPECT_TRUE(testing::spinUntil([&] { return !world.shell().pushed.empty(); }, 2s));
  EXPECT_EQ(world.shell().pushed, std::vector<std::string>{"renew"});
}

TEST(AccountRedirectTest, GivesUpSilentlyAfterFortyRetries) {
  testing::CapturedLog log;
  WatchWorld world(kExpired);
  world.shell().booting = true;
  const auto keep =
      world.container().listen(accountRedirectProvider, [](const auto*, const auto&) {});
  // 40 retries of 250 ms are 10 s; the tree arrives later than that.
  testing::spinFor(10400ms);
  // The retries ended at about 10 s and this is 10.4 s after the start. The next 600 ms would hold
  // two more attempts if they were still running, so an empty list shows that they have stopped.
  world.shell().booting = false;
  testing::spinFor(600ms);
  EXPECT_TRUE(world.shell().pushed.empty());
  EXPECT_FALSE(log.contains("account verdict on file; opening the renewal screen"));
}

}  // namespace
}  // namespace vesk::account

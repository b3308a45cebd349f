/*
 * Tests navigation in three layers: the redirect function, the route table and the router that
 * joins them. The redirect is called directly with plain values for the profile state and the
 * pending link, and its answer is either a new location or nothing, meaning stay. The router tests
 * hand the same inputs to an AppRouter, install a routing config and then check the location and
 * the page stacks. Changing an input moves nothing by itself; the redirect has to run again
 * through a navigation or refresh().
 */
#include <gtest/gtest.h>

#include "captured_log.h"
#include "event_loop.h"
#include "ui/router/app_router.h"
#include "ui/router/router_redirect.h"

namespace vesk::ui {
namespace {

using foundation::AsyncValue;

// The redirect's inputs as plain values: what it reads and what it did.
struct ValueInputs : RedirectInputs {
  std::string slot;
  AsyncValue<bool> profile = AsyncValue<bool>::loading();
  int notices = 0;
  std::optional<std::string> importLink;
  bool failing = false;

  // Handed out by reference so that the redirect can empty the slot itself, which the link tests
  // check.
  std::string& pendingDeepLink() override { return slot; }
  AsyncValue<bool> hasAnyProfile() override {
    // Thrown to reach the redirect's error path; the log test expects this same message.
    if (failing) throw std::runtime_error("texts not loaded");
    return profile;
  }
  void showAlreadySignedIn() override { ++notices; }
  void setPendingImportLink(std::string link) override { importLink = std::move(link); }
};

AsyncValue<bool> known(bool value) { return AsyncValue<bool>::data(value); }

struct RedirectCase {
  const char* location;
  std::optional<bool> profile;  // none: still loading
  // None means that the redirect leaves the location alone.
  std::optional<std::string> expected;
};

class RedirectTableTest : public ::testing::TestWithParam<RedirectCase> {};

TEST_P(RedirectTableTest, GoesWhereTheProfileAnswerSays) {
  ValueInputs inputs;
  // Without an answer the inputs keep their default, the loading state.
  if (GetParam().profile) inputs.profile = known(*GetParam().profile);
  const std::string location = GetParam().location;
  EXPECT_EQ(routerRedirect({location, location}, inputs), GetParam().expected);
}

// While the answer loads, the rows expect the same as for no profile: "/home" goes to "/auth", and
// pages under "/auth" or "/disclosure/" stay. "/disclosures" guards the prefix check, as it
// resembles "/disclosure/" but must still be redirected.
INSTANTIATE_TEST_SUITE_P(Table, RedirectTableTest,
                         ::testing::Values(RedirectCase{"/home", false, "/auth"},
                                           RedirectCase{"/auth/login", false, std::nullopt},
                                           RedirectCase{"/auth", false, std::nullopt},
                                           RedirectCase{"/disclosure/vpn", false, std::nullopt},
                                           RedirectCase{"/disclosure/data", false, std::nullopt},
                                           RedirectCase{"/disclosures", false, "/auth"},
                                           RedirectCase{"/auth", true, "/home"},
                                           RedirectCase{"/auth/login", true, "/home"},
                                           RedirectCase{"/auth/register", true, "/home"},
                                           RedirectCase{"/renew", true, std::nullopt},
                                           RedirectCase{"/account/delete", true, std::nullopt},
                                           RedirectCase{"/disclosure/data", true, std::nullopt},
                                           RedirectCase{"/home", std::nullopt, "/auth"},
                                           RedirectCase{"/auth/login", std::nullopt, std::nullopt},
                                           RedirectCase{"/disclosure/vpn", std::nullopt,
                                                        std::nullopt}));

TEST(RouterRedirectTest, ALinkWithAProfileIsRefusedOnceAndNotImported) {
  ValueInputs inputs;
  inputs.profile = known(true);
  inputs.slot = "vesk://import/abc";
  EXPECT_EQ(routerRedirect({"/auth", "/auth"}, inputs), "/home");
  EXPECT_EQ(inputs.notices, 1);
  EXPECT_FALSE(inputs.importLink);
  EXPECT_TRUE(inputs.slot.empty());
  // The second run finds the slot empty, so the notice count stays at 1.
  EXPECT_EQ(routerRedirect({"/home", "/home"}, inputs), std::nullopt);
  EXPECT_EQ(inputs.notices, 1);
}

TEST(RouterRedirectTest, ALinkWithoutAProfileWaitsForTheWelcomeScreen) {
  ValueInputs inputs;
  inputs.profile = known(false);
  inputs.slot = "vesk://import/abc";
  EXPECT_EQ(routerRedirect({"/auth", "/auth"}, inputs), std::nullopt);
  EXPECT_EQ(inputs.importLink, "vesk://import/abc");
  EXPECT_TRUE(inputs.slot.empty());
}

TEST(RouterRedirectTest, ALinkArrivingWhileTheProfileAnswerLoadsIsKeptForTheNextRun) {
  ValueInputs inputs;
  inputs.slot = "vesk://import/abc";
  EXPECT_EQ(routerRedirect({"/home", "/home"}, inputs), "/auth");
  // The redirect to "/auth" must not use up the link: with the profile still unknown, it can be
  // neither refused nor imported yet.
  EXPECT_EQ(inputs.slot, "vesk://import/abc");
  EXPECT_FALSE(inputs.importLink);
  inputs.profile = known(false);
  EXPECT_EQ(routerRedirect({"/auth", "/auth"}, inputs), std::nullopt);
  EXPECT_EQ(inputs.importLink, "vesk://import/abc");
}

TEST(RouterRedirectTest, ALinkOpenedAsTheLocationCounts) {
  ValueInputs inputs;
  inputs.profile = known(false);
  // The slot is empty here, so the link can come from the location alone.
  routerRedirect({"vesk://import/xyz", ""}, inputs);
  EXPECT_EQ(inputs.importLink, "vesk://import/xyz");
}

TEST(RouterRedirectTest, AFailureInsideIsLoggedAndTheRouterStays) {
  // Has to exist before the redirect runs in order to catch its log line.
  testing::CapturedLog log;
  ValueInputs inputs;
  inputs.failing = true;
  EXPECT_EQ(routerRedirect({"/home", "/home"}, inputs), std::nullopt);
  EXPECT_TRUE(log.has("router", "redirect failed, staying: texts not loaded"));
}

TEST(RouteTableTest, FullPathsAndNames) {
  // A child path joins with exactly one slash, whether or not it brings its own.
  EXPECT_EQ(joinPaths("/home", "/proxies"), "/home/proxies");
  EXPECT_EQ(joinPaths("/auth", "login"), "/auth/login");
  const auto config = buildRoutingConfig(false);
  const auto names = [&](std::string_view path) {
    std::vector<std::string> out;
    // match() yields indices into `routes`, parent before child, and an empty result for an
    // unknown path.
    for (int route : config->match(path)) out.push_back(config->routes[route].name);
    return out;
  };
  EXPECT_EQ(names("/home/proxies"), (std::vector<std::string>{"home", "proxies"}));
  EXPECT_EQ(names("/auth/verify-email"), (std::vector<std::string>{"auth", "verifyEmail"}));
  EXPECT_EQ(names("/settings/about"), (std::vector<std::string>{"settings", "about"}));
  EXPECT_TRUE(names("/nowhere").empty());
  EXPECT_EQ(initialRoutingConfig(), initialRoutingConfig());
  EXPECT_EQ(initialRoutingConfig()->routes.size(), 1u);
}

class AppRouterTest : public ::testing::Test {
 protected:
  AppRouterTest() {
    auto owned = std::make_unique<ValueInputs>();
    // The router takes ownership, so this raw pointer is for changing the inputs during a test and
    // is valid only as long as the router lives.
    inputs = owned.get();
    router = std::make_unique<AppRouter>(std::move(owned));
  }
  std::string at() const { return router->location().toStdString(); }
  // Lists the route names from the first page of the stack up to the top one.
  QStringList names(PageStackModel* stack) const {
    QStringList out;
    for (const auto& page : stack->pages()) out << page.routeName;
    return out;
  }

  ValueInputs* inputs;
  std::unique_ptr<AppRouter> router;
};

TEST_F(AppRouterTest, BootShowsOnlyTheEmptyPageWithoutRedirecting) {
  EXPECT_TRUE(router->booting());
  EXPECT_EQ(at(), "/home");
  EXPECT_EQ(router->routeName(), "");
  // The first real config triggers the redirect; the profile is still loading, so "/home" becomes
  // "/auth".
  router->setConfig(buildRoutingConfig(false));
  EXPECT_EQ(at(), "/auth");
}

TEST_F(AppRouterTest, BranchesKeepTheirStacksAndReselectingReturnsToTheFirstPage) {
  inputs->profile = known(true);
  router->setConfig(buildRoutingConfig(false));
  router->go("/home/notifications");
  EXPECT_EQ(names(router->homeStack()), (QStringList{"home", "notifications"}));
  // The notifications page lies in the home branch's own stack, while the root stack holds just
  // the shell around the branches.
  EXPECT_EQ(names(router->rootStack()), (QStringList{"shell"}));
  router->goBranch(1, false);
  EXPECT_EQ(at(), "/settings");
  router->goBranch(0, false);
  EXPECT_EQ(at(), "/home/notifications");
  // Passing true returns the branch to its first page; the false above restored the page it was
  // left on.
  router->goBranch(0, true);
  EXPECT_EQ(at(), "/home");
}

TEST_F(AppRouterTest, SettingsCannotBePoppedAndLandsHome) {
  inputs->profile = known(true);
  router->setConfig(buildRoutingConfig(false));
  router->go("/settings");
  EXPECT_FALSE(router->canPop());
  // pop() reports true although canPop() is false, because it handles the request by going to
  // "/home".
  EXPECT_TRUE(router->pop());
  EXPECT_EQ(at(), "/home");
}

TEST_F(AppRouterTest, PushAndBackWithAFallback) {
  inputs->profile = known(false);
  router->setConfig(buildRoutingConfig(false));
  router->push("/auth/login");
  EXPECT_EQ(names(router->rootStack()), (QStringList{"auth", "login"}));
  // Login lies above auth, so this is a plain pop and the "home" fallback is not used.
  router->back("home");
  EXPECT_EQ(at(), "/auth");
  // On the first page of the stack the fallback route is taken.
  inputs->profile = known(true);
  router->go("/renew");
  router->back("settings");
  EXPECT_EQ(at(), "/settings");
  router->pushNamed("renew");
  // The pushed page covers the shell on the root stack instead of joining the settings branch.
  EXPECT_EQ(names(router->rootStack()), (QStringList{"shell", "renew"}));
}

TEST_F(AppRouterTest, AnUnknownLocationShowsTheEmptyPageThenGoesHome) {
  inputs->profile = known(true);
  router->setConfig(buildRoutingConfig(false));
  router->go("/no/such/page");
  EXPECT_EQ(router->routeName(), "");
  // The move home comes later through the event loop, so the empty page can be seen first and the
  // location has to be polled.
  EXPECT_TRUE(testing::spinUntil([&] { return at() == "/home"; }));
}

TEST_F(AppRouterTest, AProfileAppearingOrGoingMovesBetweenTheTwoWorlds) {
  inputs->profile = known(false);
  router->setConfig(buildRoutingConfig(false));
  EXPECT_EQ(at(), "/auth");
  inputs->profile = known(true);
  // Runs the redirect again for the current location, which now has a profile and has to leave
  // "/auth".
  router->refresh();
  EXPECT_EQ(at(), "/home");
  inputs->profile = known(false);
  router->refresh();
  EXPECT_EQ(at(), "/auth");
}

TEST_F(AppRouterTest, VerifyEmailCarriesItsExtra) {
  inputs->profile = known(false);
  router->setConfig(buildRoutingConfig(false));
  router->goNamed("verifyEmail", "user@example.test");
  // The extra travels with the page entry on the stack and is no part of the path.
  EXPECT_EQ(router->rootStack()->top()->extra, "user@example.test");
}

TEST_F(AppRouterTest, ANewTreeForAnotherLayoutStartsTheBranchesAgain) {
  inputs->profile = known(true);
  router->setConfig(buildRoutingConfig(false));
  router->go("/home/proxies");
  // Swapping the route tree keeps the current location, "/home/proxies", and switches the router
  // to the mobile layout.
  router->setConfig(buildRoutingConfig(true));
  EXPECT_TRUE(router->mobile());
  EXPECT_EQ(at(), "/home/proxies");
}

}  // namespace
}  // namespace vesk::ui

/*
 * Drives the add-profile flow against a scripted server and checks it from four sides: the
 * notifier's state, the notices shown to the user, the log, and what the store and the server
 * recorded. Each test begins with start(), which builds the world that every other helper reads
 * from, then makes a link to one scripted path and hands it to the notifier. Notices collect in
 * one list for the whole test, so a test with two adds must clear it in between to count the
 * second one alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "fetch/fetch_test_support.h"
#include "i18n/app_texts.h"
#include "i18n/translations.h"
#include "profiles/add/add_profile_notifier.h"
#include "profiles/notices/user_notices.h"

namespace vesk::profiles {
namespace {

using test::FetchWorld;
using test::Json;
using test::subscriptions;

// One path's reply as a complete JSON object. Tests splice it in as the value of a path key and
// close the outer object themselves.
const char* kServed = R"({"config": {"outbounds": [
    {"type": "vless", "tag": "A", "server": "127.0.0.1", "server_port": 9}]}})";

// An add flow as the welcome screen drives it: the holder listened to, the profile count
// followed (as the root view does), and every notice it asks for collected.
class AddProfileNotifierTest : public test::FetchTest {
 protected:
  // Must run before any other helper, since world_ is null until then. The English table replaces
  // the translations, so notice texts can be compared word for word.
  void start(const Json& scenario) {
    world_ = std::make_unique<FetchWorld>(
        scenario, std::vector<foundation::Override>{i18n::translationsProvider.overrideWithValue(
                      std::make_shared<const i18n::AppTexts>(i18n::englishTable()))});
    auto& container = world_->container();
    // Held in the fixture so that listening goes on after start() returns; the last test ends it
    // by clearing the vector.
    listening_.push_back(
        container.listen(addProfileNotifierProvider, [](const auto*, const auto&) {}));
    listening_.push_back(container.listen(hasAnyProfileProvider, [](const auto*, const auto&) {}));
    noticeSubscription_ =
        container.read(userNoticesProvider)->notices().listen([this](const UserNotice& notice) {
          notices_.push_back(notice);
        });
    // Waits for the first profile count, so that an add starts from a known answer and not from
    // one still loading.
    vesk::testing::spinUntil([&] { return container.read(hasAnyProfileProvider).hasValue(); });
  }
  std::shared_ptr<AddProfileNotifier> notifier() {
    return world_->container().notifier(addProfileNotifierProvider);
  }
  foundation::AsyncValue<std::optional<ProfileAdded>> state() {
    return world_->container().read(addProfileNotifierProvider);
  }
  // Blocks until the add has finished, for 60 seconds at most. The outcome is not returned: tests
  // read it from state(), failure() or the notices.
  void add(const std::string& text) {
    vesk::testing::await(notifier()->addProfile(text), std::chrono::seconds(60));
  }
  // Reads the failure out of the exception that requireValue() throws. A state with a value gives
  // nullopt, and an exception of another type passes through and fails the test.
  std::optional<ProfileFailure> failure() {
    try {
      state().requireValue();
    } catch (const ProfileFailureException& thrown) {
      return thrown.failure();
    }
    return std::nullopt;
  }
  std::string link(const std::string& path, std::uint8_t version = 2) {
    const auto made = world_->link(path, version);
    // Both forms are registered, the finished link and the plain address inside it, before the
    // caller can pass the link to an add.
    vesk::testing::rememberSecret(made);
    vesk::testing::rememberSecret(world_->url(path));
    return made;
  }
  // A count that is not known yet reads as the opposite of the awaited one, so waiting goes on:
  // with any = true, a missing value becomes false, and false == true does not end the spin.
  void waitForProfileCount(bool any) {
    ASSERT_TRUE(vesk::testing::spinUntil(
        [&] { return world_->container().read(hasAnyProfileProvider).valueOr(!any) == any; }));
  }

  // Declared first, so it is destroyed last, after the subscriptions taken from its container.
  std::unique_ptr<FetchWorld> world_;
  std::vector<foundation::ProviderSubscription> listening_;
  foundation::Subscription noticeSubscription_;
  std::vector<UserNotice> notices_;
};

TEST_F(AddProfileNotifierTest, AnAddThatStoresItsProfileShowsTheSuccessToast) {
  start(subscriptions(R"({"/sub/ok": )" + std::string(kServed) + "}"));
  // Before the first add the state is a finished value holding nothing, neither loading nor an
  // error.
  EXPECT_EQ(state(), (foundation::AsyncValue<std::optional<ProfileAdded>>::data(std::nullopt)));
  const auto text = link("/sub/ok");
  add("  " + text + "\n");
  // The outer optional says that the state has a value, the inner one that this value is a stored
  // profile and not the empty start state.
  EXPECT_EQ(state().valueOrNone(), std::optional<std::optional<ProfileAdded>>(ProfileAdded{}));
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0], (UserNotice{.kind = UserNoticeKind::successToast,
                                     .key = "pages.profiles.msg.save.success",
                                     .text = "Subscription linked"}));
  // The whole link, trimmed, is the profile's source token.
  EXPECT_EQ(world_->onlyProfile()->sourceToken, text);
  EXPECT_TRUE(log.has("AddProfileNotifier", "adding profile (host: 127.0.0.1)"));
  EXPECT_TRUE(log.has("AddProfileNotifier", "successfully added profile"));
}

TEST_F(AddProfileNotifierTest, WithAProfileStoredAnyTextIsRefusedUndecoded) {
  start(subscriptions(R"({"/sub/ok": )" + std::string(kServed) + "}"));
  add(link("/sub/ok"));
  // The end of the add does not prove that the count has reached its listeners, and the refusal
  // below depends on it.
  waitForProfileCount(true);
  notices_.clear();
  // This text would also fail as a link. The missing notAVeskLink line at the end shows that the
  // stored profile is checked first.
  add("not even a link");
  EXPECT_EQ(failure(), ProfileFailure(ProfileAlreadyAuthenticated{}));
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].kind, UserNoticeKind::errorNotice);
  EXPECT_EQ(notices_[0].key, "auth.alreadySignedIn");
  EXPECT_EQ(notices_[0].text, "You're already signed in. Log out first to use a different token.");
  EXPECT_TRUE(log.has("AddProfileNotifier", "rejected import: already authenticated"));
  EXPECT_FALSE(log.has("AddProfileNotifier", "rejected import: VeskLinkRejection.notAVeskLink"));
}

// The text is a function because the cases are built before any test has a world, while a link
// needs the address of that test's server.
struct RefusedLinkCase {
  const char* name;
  std::function<std::string(FetchWorld&)> text;
  ProfileFailure failure;
  std::string noticeKey;
  std::string logLine;
};

// Cases print as their names in test lists.
void PrintTo(const RefusedLinkCase& c, std::ostream* out) { *out << c.name; }

class AddProfileRefusedLinkTest : public AddProfileNotifierTest,
                                  public ::testing::WithParamInterface<RefusedLinkCase> {};

TEST_P(AddProfileRefusedLinkTest, ShowsTheErrorNoticeOfItsReason) {
  start(Json::object());
  add(GetParam().text(*world_));
  EXPECT_EQ(failure(), GetParam().failure);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].kind, UserNoticeKind::errorNotice);
  EXPECT_EQ(notices_[0].key, GetParam().noticeKey);
  EXPECT_TRUE(log.has("AddProfileNotifier", GetParam().logLine)) << log.allText();
  // Refused before any network use: the server saw no request at all.
  EXPECT_TRUE(world_->server().requests().entries().empty());
}

// The first two cases end in the same failure and notice, so only the log line tells them apart: a
// plain address is no link of this kind, while the second has the right prefix but a payload of
// characters outside base64. The third is well formed but carries version 3, where link() makes
// version 2 by default.
INSTANTIATE_TEST_SUITE_P(
    Links, AddProfileRefusedLinkTest,
    ::testing::Values(
        RefusedLinkCase{"PlainAddress", [](FetchWorld& w) { return w.url("/sub/ok"); },
                        ProfileInvalidUrl{}, "pages.profiles.msg.invalidUrl",
                        "rejected import: VeskLinkRejection.notAVeskLink"},
        RefusedLinkCase{"BadPayload", [](FetchWorld&) { return std::string("vesk://import/@@"); },
                        ProfileInvalidUrl{}, "pages.profiles.msg.invalidUrl",
                        "rejected import: VeskLinkRejection.badBase64"},
        RefusedLinkCase{"NewerVersion", [](FetchWorld& w) { return w.link("/sub/ok", 3); },
                        ProfileUnsupportedLinkVersion{}, "pages.profiles.msg.updateRequired",
                        "rejected import: unsupported cryptolink version 0x3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddProfileNotifierTest, AnExpiredSubscriptionShowsTheFailureDialogWithItsText) {
  start(subscriptions(R"({"/sub/expired": {"error": {"error_code": 4011}}})"));
  add(link("/sub/expired"));
  // Dereferencing relies on the add having failed; after a success failure() would be empty.
  EXPECT_TRUE(std::holds_alternative<ProfileSubscriptionExpired>(*failure()));
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0],
            (UserNotice{.kind = UserNoticeKind::failureDialog,
                        .key = "pages.profiles.msg.add.failure",
                        .text = "Failed to add profile",
                        .bodyKey = "errors.profiles.subscriptionExpired",
                        .body = "Your subscription has expired. Please renew to continue."}));
  EXPECT_TRUE(log.has("AddProfileNotifier", "failed to add profile"));
  EXPECT_TRUE(world_->rows().empty());
}

TEST_F(AddProfileNotifierTest, AConfigurationTheCoreRefusesShowsItsMessageUnderTheTitle) {
  start(subscriptions(R"({"/sub/bad": {"config": {"outbounds": []}}})"));
  add(link("/sub/bad"));
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].bodyKey, "errors.profiles.invalidConfig");
  // The body has two lines: the translated text for the failure, then the core's own message.
  EXPECT_EQ(notices_[0].body, "Invalid configs\nFAILED configuration has no outbounds");
}

TEST_F(AddProfileNotifierTest, ASecondAddWhileOneRunsDoesNothing) {
  auto scenario = subscriptions(R"({"/sub/slow": )" + std::string(kServed) + "}");
  // Keeps the first add running long enough for the second to meet it.
  scenario["subscription"]["/sub/slow"]["delayMs"] = 300;
  start(scenario);
  const auto text = link("/sub/slow");
  auto first = notifier()->addProfile(text);
  EXPECT_TRUE(state().isLoading());
  add(text);
  // The second add can return while the first still runs, so the counts below are taken only once
  // the state has left loading.
  ASSERT_TRUE(
      vesk::testing::spinUntil([&] { return !state().isLoading(); }, std::chrono::seconds(30)));
  EXPECT_EQ(world_->requests("/sub/slow").size(), 1u);
  EXPECT_EQ(notices_.size(), 1u);
}

TEST_F(AddProfileNotifierTest, AnAddCutShortByTheHolderGoingShowsNothingAndStoresNothing) {
  start(subscriptions(R"({"/sub/stall": {"behaviour": "stall"}})"));
  auto adding = notifier()->addProfile(link("/sub/stall"));
  // Once the request has arrived the add is surely under way, so dropping the container interrupts
  // it and does not merely prevent it.
  ASSERT_TRUE(vesk::testing::spinUntil([&] { return !world_->requests("/sub/stall").empty(); }));
  noticeSubscription_.cancel();
  std::vector<UserNotice> after;
  // Read while the container still exists. The local listener replaces the fixture's, so it sees
  // just what comes after this point.
  auto notices = world_->container().read(userNoticesProvider);
  auto watching = notices->notices().listen([&](const UserNotice& n) { after.push_back(n); });
  listening_.clear();
  world_->dropContainer();
  // A notice that must not come cannot be waited for, so a late one gets 200 ms to show up.
  vesk::testing::spinFor(std::chrono::milliseconds(200));
  EXPECT_TRUE(after.empty());
  EXPECT_TRUE(world_->rows().empty());
  EXPECT_TRUE(log.has("AddProfileNotifier", "disposing"));
}

}  // namespace
}  // namespace vesk::profiles

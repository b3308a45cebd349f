/*
 * Checks parseSubscriptionResponse, which turns a profile and the headers already stored in it
 * into its name, update options, traffic information and override text. It needs no network, so
 * profileWith builds each input by hand. What the user set goes ahead of what the headers say.
 * Some bad headers throw SubscriptionHeaderError and others are passed over, and the tests pin
 * which is which.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <QTimeZone>
#include "profiles/parse/subscription_response.h"
#include "profiles/parse/subscription_userinfo.h"

#include "qt_printers.h"

namespace vesk::profiles {
namespace {

// Designated initializers must follow the order in which RemoteProfile declares its members, so
// moving a member there breaks this.
RemoteProfile profileWith(HeaderMap headers, std::string url = "https://host.example/sub/x",
                          std::optional<UserOverride> user = std::nullopt) {
  return RemoteProfile{.id = "p",
                       .url = std::move(url),
                       .populatedHeaders = std::move(headers),
                       .userOverride = std::move(user)};
}

// An empty userName means that the profile has no override at all, not one with an empty name.
struct NameCase {
  const char* name;
  HeaderMap headers;
  std::string url;
  std::optional<std::string> userName;
  std::string expected;
};

// Cases print as their names in test lists.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class ProfileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProfileNameTest, FollowsTheNameRule) {
  const auto& c = GetParam();
  std::optional<UserOverride> user;
  if (c.userName) user = UserOverride{.name = c.userName};
  EXPECT_EQ(parseSubscriptionResponse(profileWith(c.headers, c.url, user)).name, c.expected);
}

// The title "V29yayBWUE4=" decodes to "Work VPN". Without a title, a file name from
// content-disposition is used whole, ending included, whereas the last part of the path loses its
// ending and its query: "alpha.yaml?v=1" becomes "alpha". A fragment beats that path part, so
// "#Office" wins over "alpha". A path that ends in a slash has no last part and gives the fixed
// "Remote Profile". A title of spaces counts as none and falls through to the path.
INSTANTIATE_TEST_SUITE_P(
    Names, ProfileNameTest,
    ::testing::Values(
        NameCase{"Base64Title",
                 {{"profile-title", "base64:V29yayBWUE4="}},
                 "https://h.example/s",
                 {},
                 "Work VPN"},
        NameCase{"PlainTitleTrimmed",
                 {{"profile-title", "  Home  "}},
                 "https://h.example/s",
                 {},
                 "Home"},
        NameCase{
            "UserNameWins", {{"profile-title", "Served"}}, "https://h.example/s", "Mine", "Mine"},
        NameCase{"ContentDisposition",
                 {{"content-disposition", "attachment; filename=\"home.yaml\""}},
                 "https://h.example/s",
                 {},
                 "home.yaml"},
        NameCase{"Fragment", {}, "https://h.example/sub/alpha.yaml#Office", {}, "Office"},
        NameCase{
            "LastPathPartWithoutItsEnding", {}, "https://host/sub/alpha.yaml?v=1", {}, "alpha"},
        NameCase{"TrailingSlash", {}, "https://host/sub/", {}, "Remote Profile"},
        // A repeated title counts as absent.
        NameCase{"RepeatedTitle",
                 {{"profile-title", nlohmann::json::array({"A", "B"})}},
                 "https://host/sub/beta.txt",
                 {},
                 "beta"},
        NameCase{"BlankTitleFallsThrough",
                 {{"profile-title", "   "}},
                 "https://host/sub/gamma",
                 {},
                 "gamma"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SubscriptionResponseTest, ATitleThatIsNotBase64OfUtf8FailsTheParse) {
  // "@@@" lies outside the base64 alphabet. "/w==" below is valid base64, but it decodes to the
  // single byte 0xff, which is not UTF-8. Both throw instead of falling through to the next source
  // of a name.
  EXPECT_THROW(parseSubscriptionResponse(profileWith({{"profile-title", "base64:@@@"}})),
               SubscriptionHeaderError);
  EXPECT_THROW(parseSubscriptionResponse(profileWith({{"profile-title", "base64:/w=="}})),
               SubscriptionHeaderError);
}

TEST(SubscriptionResponseTest, TheIntervalComesFromTheUserThenTheHeaderUnlessUpdatesAreOff) {
  const HeaderMap interval{{"profile-update-interval", "12"}};
  EXPECT_EQ(parseSubscriptionResponse(profileWith(interval)).options,
            ProfileOptions{std::chrono::hours(12)});
  // The header says 12 and the user 6; the user's number is taken, also in hours.
  EXPECT_EQ(parseSubscriptionResponse(
                profileWith(interval, "https://h/s", UserOverride{.updateInterval = 6}))
                .options,
            ProfileOptions{std::chrono::hours(6)});
  // Switching updates off leaves no options at all, even though the header offers an interval.
  EXPECT_FALSE(parseSubscriptionResponse(
                   profileWith(interval, "https://h/s", UserOverride{.isAutoUpdateDisable = true}))
                   .options);
  EXPECT_FALSE(parseSubscriptionResponse(profileWith({})).options);
  // The whole value has to be a number; the 12 is not salvaged from "12h".
  EXPECT_THROW(parseSubscriptionResponse(profileWith({{"profile-update-interval", "12h"}})),
               SubscriptionHeaderError);
}

TEST(SubscriptionResponseTest, SubscriptionInformationTakesItsAddressesAndRefillDate) {
  const auto profile = parseSubscriptionResponse(
      profileWith({{"subscription-userinfo", "upload=1; download=2; total=0; expire=0"},
                   {"support-url", "https://vesk.test/support"},
                   {"profile-web-page-url", "not an address"},
                   {"subscription-refill-date", " 1735689600 "}}));
  ASSERT_TRUE(profile.subInfo);
  // A total of 0 is not kept as 0 but comes back as this large figure, so code that reads the
  // total never sees the served zero here.
  EXPECT_EQ(profile.subInfo->total, 1'099'511'627'776'001);
  EXPECT_EQ(profile.subInfo->supportUrl, "https://vesk.test/support");
  // An unusable address is left out without failing the parse, unlike an unusable interval. The
  // refill date is read despite the spaces around it.
  EXPECT_FALSE(profile.subInfo->webPageUrl);
  // Local time, as every time of the headers.
  EXPECT_EQ(profile.subInfo->refillDate,
            QDateTime::fromSecsSinceEpoch(1735689600, QTimeZone::utc()).toLocalTime());
  // Without the traffic header the addresses are not used.
  EXPECT_FALSE(
      parseSubscriptionResponse(profileWith({{"support-url", "https://vesk.test/s"}})).subInfo);
}

TEST(SubscriptionResponseTest, TheOverrideTurnsTheFragmentTrickOnForExactlyTrue) {
  EXPECT_EQ(parseSubscriptionResponse(profileWith({{"enable-fragment", "true"}})).profileOverride,
            R"({"tls-tricks":{"enable-fragment":true}})");
  // The comparison is by exact case, and anything else gives an empty JSON object, not an empty
  // string.
  EXPECT_EQ(parseSubscriptionResponse(profileWith({{"enable-fragment", "True"}})).profileOverride,
            "{}");
  // The user's setting is enough by itself and gives the same text as the header does.
  EXPECT_EQ(parseSubscriptionResponse(
                profileWith({}, "https://h/s", UserOverride{.enableFragment = true}))
                .profileOverride,
            R"({"tls-tricks":{"enable-fragment":true}})");
}

TEST(SubscriptionResponseTest, KeepsIdentityAddressesAndHeadersAndStampsTheUpdate) {
  auto before = profileWith({{"profile-title", "T"}});
  before.sourceToken = "token";
  before.fallbackUrl = "https://fallback.example/s";
  // Taken before the call so that it is a lower bound for the stamp. The check allows equality
  // because both times can fall within the same millisecond.
  const auto started = QDateTime::currentDateTime();
  const auto after = parseSubscriptionResponse(before);
  EXPECT_EQ(after.id, before.id);
  EXPECT_EQ(after.url, before.url);
  // The headers pass through unchanged, so the resulting profile still holds what its name and
  // options were read from.
  EXPECT_EQ(after.populatedHeaders, before.populatedHeaders);
  EXPECT_EQ(after.sourceToken, before.sourceToken);
  EXPECT_EQ(after.fallbackUrl, before.fallbackUrl);
  EXPECT_GE(after.lastUpdate, started);
}

}  // namespace
}  // namespace vesk::profiles

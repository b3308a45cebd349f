/*
 * Checks the path between stored rows and profile values in both directions: a row becomes a
 * remote or local profile, and a profile becomes a companion to write back. Nearly all tests start
 * from one fully filled row and change just the field under test. Rows that cannot be read must
 * throw instead of giving a half-filled profile. The text forms are checked as well, since they
 * reach the log and must not carry addresses or tokens in full. The last tests cover equality and
 * hashes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "log_audit.h"
#include "logging/logger.h"
#include "profiles/config/profile_config_cipher.h"
#include "profiles/model/profile_entity.h"
#include "profiles/model/profile_failure.h"
#include "profiles/model/profile_mapping.h"

namespace vesk::profiles {
namespace {

using foundation::hashOf;
using foundation::ProfileEntry;
using foundation::ProfileType;
using foundation::textOf;
using namespace std::chrono_literals;

// The milliseconds are not zero, so a conversion or text form that cut them off would show.
const QDateTime kUpdated(QDate(2025, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
const QDateTime kExpire(QDate(2025, 4, 1), QTime(0, 0), Qt::UTC);

// User info, port, path and query are all filled, so that masking has something to remove in each
// part.
constexpr char kUrl[] = "https://user:pw@sub.example.com:8443/sub/s3cr3t-path-7f2c?token=q9Zk41";
constexpr char kSourceToken[] = "vesk://import/AbCdEf0123456789SourceTokenXyZ";
constexpr char kFallbackUrl[] = "https://fallback.example.net/sub/f4llb4ck-s3cr3t";
constexpr char kFallbackToken[] = "vesk://import/FallbackTokenQwErTy987654";

// Every optional field is set except the refill date and support address, which shows that those
// two are not needed for the subscription info. It returns a new value each time, so tests can
// change their copy freely.
ProfileEntry remoteRow() {
  return ProfileEntry{.id = "p1",
                      .type = ProfileType::remote,
                      .active = true,
                      .name = "Home",
                      .url = kUrl,
                      .lastUpdate = kUpdated,
                      .updateInterval = std::chrono::hours(6),
                      .upload = 10,
                      .download = 20,
                      .total = 1000,
                      .expire = kExpire,
                      .refillDate = std::nullopt,
                      .webPageUrl = "https://panel.example.com",
                      .supportUrl = std::nullopt,
                      .populatedHeaders = R"({"profile-title":"Home","x-list":["a","b"]})",
                      .profileOverride = R"({"mtu":1400})",
                      .userOverride = R"({"name":"Mine","updateInterval":6})",
                      .sourceToken = kSourceToken,
                      .fallbackUrl = kFallbackUrl,
                      .fallbackSourceToken = kFallbackToken};
}

// Goes through the real mapping, so a fault there breaks the tests that use this too. std::get
// throws if the row did not become a remote profile.
RemoteProfile remoteProfile() { return std::get<RemoteProfile>(profileFromEntry(remoteRow())); }

class ProfileModelTest : public ::testing::Test {
 protected:
  // Registers the secrets again before each test. The path pieces are listed on their own as well,
  // because a log line could carry the path without the rest of the address.
  void SetUp() override {
    for (const char* secret : {kUrl, kSourceToken, kFallbackUrl, kFallbackToken})
      testing::rememberSecret(secret);
    testing::rememberSecret("s3cr3t-path-7f2c");
    testing::rememberSecret("f4llb4ck-s3cr3t");
  }
  testing::AuditedLog log_;
};

// ---- rows to profiles -----------------------------------------------------------------------

TEST_F(ProfileModelTest, ARemoteRowBecomesARemoteProfile) {
  const auto profile = remoteProfile();
  EXPECT_EQ(profile.id, "p1");
  EXPECT_TRUE(profile.active);
  EXPECT_EQ(profile.url, kUrl);
  ASSERT_TRUE(profile.options);
  EXPECT_EQ(profile.options->updateInterval, std::chrono::hours(6));
  ASSERT_TRUE(profile.subInfo);
  EXPECT_EQ(profile.subInfo->total, 1000);
  EXPECT_EQ(profile.subInfo->expire, kExpire);
  EXPECT_EQ(profile.subInfo->webPageUrl, "https://panel.example.com");
  ASSERT_TRUE(profile.populatedHeaders);
  // The stored key order has to survive reading: the same text comes back, character by character.
  EXPECT_EQ(profile.populatedHeaders->toJsonText(),
            R"({"profile-title":"Home","x-list":["a","b"]})");
  ASSERT_TRUE(profile.userOverride);
  EXPECT_EQ(profile.userOverride->name, "Mine");
  // The row's own interval is a duration of hours, while the override holds a plain number.
  EXPECT_EQ(profile.userOverride->updateInterval, 6);
  // The stored override has no version; the mapping adds it on the way in.
  EXPECT_EQ(profile.userOverride->version, 1);
  EXPECT_EQ(profile.sourceToken, kSourceToken);
  EXPECT_EQ(profile.fallbackSourceToken, kFallbackToken);
}

TEST_F(ProfileModelTest, SubscriptionInfoNeedsAllOfItsFourFields) {
  auto row = remoteRow();
  // One missing field of the four drops the whole group, even though the refill date and support
  // address are filled here.
  row.expire = std::nullopt;
  row.refillDate = kExpire;
  row.supportUrl = "https://support.example.com";
  EXPECT_FALSE(std::get<RemoteProfile>(profileFromEntry(row)).subInfo);
  // Starts again from a full row, so that the missing total is the one cause of the result.
  row = remoteRow();
  row.total = std::nullopt;
  EXPECT_FALSE(std::get<RemoteProfile>(profileFromEntry(row)).subInfo);
  row = remoteRow();
  // The options depend on the interval alone, so without it there is no options object at all.
  row.updateInterval = std::nullopt;
  EXPECT_FALSE(std::get<RemoteProfile>(profileFromEntry(row)).options);
}

// The same filled row is used with another type, so the type alone decides which fields are kept;
// the url and tokens in the row cause no error.
TEST_F(ProfileModelTest, ALocalRowDropsTheRemoteFields) {
  auto row = remoteRow();
  row.type = ProfileType::local;
  const auto profile = profileFromEntry(row);
  ASSERT_TRUE(std::holds_alternative<LocalProfile>(profile));
  const auto& local = std::get<LocalProfile>(profile);
  EXPECT_EQ(local.name, "Home");
  EXPECT_EQ(local.profileOverride, R"({"mtu":1400})");
  // Headers print as a map without quotes, while the profile override prints as its raw JSON text.
  // The override's unset fields print as null.
  EXPECT_EQ(textOf(profile),
            "ProfileEntity.local(id: p1, active: true, name: Home, lastUpdate: "
            "2025-03-04T05:06:07.890Z, populatedHeaders: {profile-title: Home, x-list: [a, b]}, "
            "profileOverride: {\"mtu\":1400}, userOverride: UserOverride(version: 1, name: Mine, "
            "isAutoUpdateDisable: false, updateInterval: 6, enableWarp: null, enableFragment: "
            "null))");
}

TEST_F(ProfileModelTest, RowsThatCannotBeReadFail) {
  // Each case spoils one field of a readable row, so a failure points to that field. The label is
  // printed if nothing is thrown.
  struct Case {
    const char* what;
    std::function<void(ProfileEntry&)> change;
  };
  const std::vector<Case> cases{
      {"remote without url", [](ProfileEntry& r) { r.url = std::nullopt; }},
      {"headers not JSON", [](ProfileEntry& r) { r.populatedHeaders = "{not json"; }},
      {"headers a list", [](ProfileEntry& r) { r.populatedHeaders = R"(["a"])"; }},
      {"override not JSON", [](ProfileEntry& r) { r.userOverride = "nope"; }},
      {"override a list", [](ProfileEntry& r) { r.userOverride = "[1]"; }},
      {"version a text", [](ProfileEntry& r) { r.userOverride = R"({"version":"1"})"; }},
      {"version a fraction", [](ProfileEntry& r) { r.userOverride = R"({"version":1.5})"; }},
      {"name a number", [](ProfileEntry& r) { r.userOverride = R"({"name":5})"; }},
      {"flag a text", [](ProfileEntry& r) { r.userOverride = R"({"enableWarp":"yes"})"; }},
      {"interval a text", [](ProfileEntry& r) { r.userOverride = R"({"updateInterval":"6"})"; }},
  };
  for (const auto& c : cases) {
    auto row = remoteRow();
    c.change(row);
    // Just the fact of throwing matters here, not the type: bad JSON and a wrong value type may
    // fail in different ways.
    EXPECT_ANY_THROW(profileFromEntry(row)) << c.what;
  }
}

TEST_F(ProfileModelTest, StoredJsonNestedPastTheBoundIsRefusedAsUnreadable) {
  // A million levels once crashed every start: copying such a value recursed once per level.
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  const std::vector<std::pair<const char*, std::function<void(ProfileEntry&)>>> cases{
      {"headers",
       [&](ProfileEntry& r) { r.populatedHeaders = R"({"profile-title":)" + deep + "}"; }},
      {"override", [&](ProfileEntry& r) { r.userOverride = R"({"name":)" + deep + "}"; }},
      {"129 levels",
       [](ProfileEntry& r) {
         // 128 arrays inside one object make 129 levels, one past the limit.
         r.populatedHeaders = R"({"a":)" + std::string(128, '[') + std::string(128, ']') + "}";
       }},
  };
  for (const auto& [what, change] : cases) {
    auto row = remoteRow();
    change(row);
    try {
      // The bound has to hold before the value is copied or taken apart, or the deep cases would
      // use up the stack instead of throwing.
      profileFromEntry(row);
      ADD_FAILURE() << what << " was read";
    } catch (const ProfileMappingError& error) {
      // Checks the wording, so that a failure for another reason, such as the name not being a
      // text, does not pass as this one.
      EXPECT_THAT(error.what(), ::testing::HasSubstr("nested more than 128 levels")) << what;
    }
  }
  auto row = remoteRow();
  // 127 arrays and the object around them make exactly 128 levels, the deepest value that is still
  // accepted.
  row.populatedHeaders = R"({"a":)" + std::string(127, '[') + std::string(127, ']') + "}";
  EXPECT_NO_THROW(profileFromEntry(row));
}

// ---- user override JSON ---------------------------------------------------------------------

TEST_F(ProfileModelTest, UserOverrideJsonHasSixKeysInOrderAndReadsLeniently) {
  // Upgrade comes before reading, the same order as for stored text. An empty object ends up equal
  // to a default override.
  const auto empty = userOverrideFromJson(upgradeUserOverrideJson(decodeJson("{}")));
  EXPECT_EQ(empty, UserOverride{});
  // Unset fields are written as null and not left out, so the text has the same six keys in every
  // case.
  EXPECT_EQ(userOverrideToJson(empty).dump(),
            R"({"version":1,"name":null,"isAutoUpdateDisable":false,"updateInterval":null,)"
            R"("enableWarp":null,"enableFragment":null})");

  // Reading is lenient in two ways: 6.9 is cut to 6 and the unknown key "extra" is skipped. A
  // value of the wrong type still fails, as the row cases above show.
  const auto read = userOverrideFromJson(upgradeUserOverrideJson(
      decodeJson(R"({"version":1,"name":"N","isAutoUpdateDisable":true,"updateInterval":6.9,)"
                 R"("enableWarp":false,"enableFragment":true,"extra":1})")));
  EXPECT_EQ(read, (UserOverride{.version = 1,
                                .name = "N",
                                .isAutoUpdateDisable = true,
                                .updateInterval = 6,
                                .enableWarp = false,
                                .enableFragment = true}));
  EXPECT_EQ(upgradeUserOverrideJson(decodeJson(R"({"name":"x"})"))["version"], 1);
  // The upgrade replaces a version that is already there, 7 becoming 1, and does not just fill a
  // gap.
  EXPECT_EQ(upgradeUserOverrideJson(decodeJson(R"({"version":7})"))["version"], 1);
}

// ---- profiles to companions -----------------------------------------------------------------

TEST_F(ProfileModelTest, ARemoteCompanionWritesEveryColumnEvenWhenNull) {
  // Empties the optional groups, so the companion has to tell "write null" from "leave the column
  // alone".
  auto profile = remoteProfile();
  profile.subInfo = std::nullopt;
  profile.options = std::nullopt;
  profile.populatedHeaders = std::nullopt;
  profile.userOverride = std::nullopt;
  const auto companion = profileToCompanion(profile);
  EXPECT_EQ(companion.type.value(), ProfileType::remote);
  EXPECT_EQ(companion.url.value(), kUrl);
  // The field must be present and its value empty. An absent field would keep the old number in
  // the table when the subscription info goes away.
  for (const auto* field : {&companion.upload, &companion.download, &companion.total}) {
    ASSERT_TRUE(field->present());
    EXPECT_FALSE(field->value());
  }
  // Presence is asserted first, because the next line reads the values.
  ASSERT_TRUE(companion.expire.present() && companion.updateInterval.present());
  EXPECT_FALSE(companion.expire.value() || companion.updateInterval.value());
  ASSERT_TRUE(companion.populatedHeaders.present() && companion.userOverride.present());
  EXPECT_FALSE(companion.populatedHeaders.value() || companion.userOverride.value());
  EXPECT_EQ(companion.sourceToken.value(), kSourceToken);
  // The row id is not part of a profile, so the companion leaves it out and does not overwrite it.
  EXPECT_FALSE(companion.rowid.present());
}

TEST_F(ProfileModelTest, ALocalCompanionLeavesTheRemoteColumnsAbsent) {
  auto row = remoteRow();
  row.type = ProfileType::local;
  const auto companion = profileToCompanion(profileFromEntry(row));
  EXPECT_EQ(companion.type.value(), ProfileType::local);
  // Absent, not null: an update with this companion would not touch the url column.
  EXPECT_FALSE(companion.url.present());
  EXPECT_FALSE(companion.total.present());
  EXPECT_FALSE(companion.sourceToken.present());
  EXPECT_EQ(companion.populatedHeaders.value(), R"({"profile-title":"Home","x-list":["a","b"]})");
  // The stored text had two keys; written back it has all six, so a round trip does not keep the
  // original text.
  EXPECT_EQ(companion.userOverride.value(),
            R"({"version":1,"name":"Mine","isAutoUpdateDisable":false,"updateInterval":6,)"
            R"("enableWarp":null,"enableFragment":null})");
}

// ---- text forms, equality and hash ----------------------------------------------------------

TEST_F(ProfileModelTest, ARemoteProfilePrintsItsAddressesAndTokensMasked) {
  // The optional parts are emptied to keep the expected text short. The missing fallback token
  // shows that an absent token prints as null and a set one as stars.
  auto profile = remoteProfile();
  profile.subInfo = std::nullopt;
  profile.populatedHeaders = std::nullopt;
  profile.userOverride = std::nullopt;
  profile.fallbackSourceToken = std::nullopt;
  const auto text = textOf(ProfileEntity(profile));
  EXPECT_EQ(text,
            "ProfileEntity.remote(id: p1, active: true, name: Home, url: "
            "https://sub.example.com, lastUpdate: 2025-03-04T05:06:07.890Z, options: "
            "ProfileOptions(updateInterval: 21600000ms), subInfo: null, populatedHeaders: null, "
            "profileOverride: {\"mtu\":1400}, userOverride: null, sourceToken: ***, fallbackUrl: "
            "https://fallback.example.net, fallbackSourceToken: null)");
  // Text forms reach the log lines.
  foundation::namedLogger("profiles").info("active profile " + textOf(remoteProfile()));
  // This line logs the full profile, not the trimmed one, so the fallback token is checked too.
  const auto& logged = log_.records().back().message;
  // Looks for pieces of the secrets and not the whole values, so a partly masked text would fail
  // as well.
  for (const char* secret : {"s3cr3t", "q9Zk41", "pw@", "SourceTokenXyZ", "QwErTy987654"})
    EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
}

TEST_F(ProfileModelTest, AddressesAreMaskedToSchemeAndHost) {
  // User info, port, path and query go. A text without a scheme and host becomes stars as a whole:
  // for "/relative/path?token=x" there is no host to keep.
  const std::vector<std::pair<std::string, std::string>> cases{
      {kUrl, "https://sub.example.com"},
      {"http://10.0.0.1/x", "http://10.0.0.1"},
      {"vesk://import/AbCdEf", "vesk://import"},
      {"not an address", "***"},
      {"", "***"},
      {"/relative/path?token=x", "***"},
  };
  for (const auto& [url, masked] : cases) EXPECT_EQ(foundation::maskedAddress(url), masked) << url;
}

TEST_F(ProfileModelTest, PartsPrintInTheirGeneratedForms) {
  // The panel address is printed as stored here, unlike the profile's own url and fallback
  // address, which are masked.
  EXPECT_EQ(textOf(*remoteProfile().subInfo),
            "SubscriptionInfo(upload: 10, download: 20, total: 1000, expire: "
            "2025-04-01T00:00:00.000Z, refillDate: null, webPageUrl: https://panel.example.com, "
            "supportUrl: null)");
  EXPECT_EQ(textOf(UserOverride{}),
            "UserOverride(version: 1, name: null, isAutoUpdateDisable: false, updateInterval: "
            "null, enableWarp: null, enableFragment: null)");
  EXPECT_EQ(textOf(ProfileFailure(ProfileConfigUnreadable{})), "ProfileFailure.configUnreadable()");
  // No message was given, so the text shows the variant's default.
  EXPECT_EQ(textOf(ProfileFailure(ProfileCancelByUser{})),
            "ProfileFailure.cancelByUser(message: HTTP request for getting profile content "
            "canceled by user.)");
  // An empty stack trace leaves nothing after its label, not even the word null.
  EXPECT_EQ(textOf(ProfileFailure(ProfileUnexpected{.error = "boom"})),
            "ProfileFailure.unexpected(error: boom, stackTrace: )");
  EXPECT_EQ(textOf(ProfileFailure(ProfileAccountUnavailable{.code = "suspended"})),
            "ProfileFailure.accountUnavailable(code: suspended, retryAfter: null)");
  EXPECT_EQ(std::string(ConfigCipherException(ConfigCipherRejection::keyUnavailable).what()),
            "ConfigCipherException(keyUnavailable)");
}

TEST_F(ProfileModelTest, ProfilesCompareByValueWithHeadersInAnyOrder) {
  auto a = remoteProfile();
  auto b = a;
  // The same two headers in the opposite order: equality and hash ignore the order, but the text
  // form below keeps it.
  b.populatedHeaders =
      HeaderMap{{"x-list", nlohmann::json::array({"a", "b"})}, {"profile-title", "Home"}};
  EXPECT_EQ(ProfileEntity(a), ProfileEntity(b));
  // Equal values must have equal hashes, so the hash must not depend on header order either.
  EXPECT_EQ(hashOf(ProfileEntity(a)), hashOf(ProfileEntity(b)));
  EXPECT_NE(a.populatedHeaders->toText(), b.populatedHeaders->toText());

  // The headers still differ only in order, so the token alone makes the two unequal.
  b.sourceToken = "another";
  EXPECT_NE(ProfileEntity(a), ProfileEntity(b));

  // The same instant of the last update, once in UTC and once in local time: two values.
  auto utc = remoteProfile();
  auto inLocalTime = utc;
  inLocalTime.lastUpdate = utc.lastUpdate.toLocalTime();
  // Shows that the instants match, so the difference below can come just from the time's form.
  ASSERT_EQ(inLocalTime.lastUpdate.toMSecsSinceEpoch(), utc.lastUpdate.toMSecsSinceEpoch());
  // QDateTime's own comparison goes by instant and would call these equal, so the profile has to
  // compare the form as well.
  EXPECT_NE(ProfileEntity(utc), ProfileEntity(inLocalTime));
  EXPECT_NE(hashOf(ProfileEntity(utc)), hashOf(ProfileEntity(inLocalTime)));

  auto row = remoteRow();
  row.type = ProfileType::local;
  const auto local = profileFromEntry(row);
  // Both come from the same row apart from the type, but they are different alternatives of the
  // variant.
  EXPECT_NE(local, ProfileEntity(a));
}

TEST_F(ProfileModelTest, FailuresWithoutFieldsEqualTheirOwnVariantOnly) {
  EXPECT_EQ(ProfileFailure(ProfileConfigUnreadable{}), ProfileFailure(ProfileConfigUnreadable{}));
  // Neither variant has fields, so just the chosen alternative can tell them apart.
  EXPECT_NE(ProfileFailure(ProfileConfigUnreadable{}),
            ProfileFailure(ProfileUnsupportedLinkVersion{}));
  // The hash has to work without any field to feed it, and give the same result for two separate
  // objects.
  EXPECT_EQ(hashOf(ProfileFailure(ProfileConfigUnreadable{})),
            hashOf(ProfileFailure(ProfileConfigUnreadable{})));
  // Within one variant the fields count too: the same alternative with another error text is
  // another value.
  EXPECT_NE(ProfileFailure(ProfileUnexpected{.error = "a"}),
            ProfileFailure(ProfileUnexpected{.error = "b"}));
}

}  // namespace
}  // namespace vesk::profiles

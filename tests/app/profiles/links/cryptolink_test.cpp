#include <gtest/gtest.h>

#include <ostream>

#include "link_test_support.h"
#include "profiles/links/cryptolink.h"
#include "profiles/links/cryptolink_key.h"
#include "profiles/links/import_link.h"

namespace vesk::profiles {
namespace {

using test::bytesOf;
using test::linkWriter;
using test::payloadOf;

VeskLinkDecodeResult rejected(VeskLinkRejection reason) { return VeskLinkRejected{reason}; }

TEST(CryptolinkKeyTest, TheBuiltInTableYieldsTheKeyOfTheBuildsKeyFile) {
  const auto key = loadCryptolinkKey();
  ASSERT_TRUE(key);
  const auto expected = test::buildLinkKey();
  ASSERT_EQ(key->size(), 32u);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), key->data()));
}

TEST(CryptolinkKeyTest, ATableThatCannotYieldAKeyGivesNone) {
  const auto app = appCryptolinkKeyTable();
  const std::array<unsigned char, 63> shortTable{};
  EXPECT_FALSE(loadCryptolinkKey(CryptolinkKeyTable{shortTable, app.index}));
  // An even stride would read some bytes twice.
  EXPECT_FALSE(loadCryptolinkKey(CryptolinkKeyTable{app.bytes, (2u << 8) | 1u}));
  EXPECT_FALSE(loadCryptolinkKey(CryptolinkKeyTable{app.bytes, (1u << 8) | 64u}));
  EXPECT_THROW(buildCryptolinkKey(CryptolinkKeyTable{shortTable, app.index}),
               std::invalid_argument);
}

TEST(CryptolinkTest, DecodesTheAddressALinkCarries) {
  const auto payload = linkWriter().payload("https://sub.example/s?t=1");
  EXPECT_EQ(decodeCryptolink(payload),
            VeskLinkDecodeResult(VeskLinkDecoded{"https://sub.example/s?t=1"}));
  // Padding may be there or not.
  EXPECT_EQ(decodeCryptolink(restoreBase64Padding(payload)),
            VeskLinkDecodeResult(VeskLinkDecoded{"https://sub.example/s?t=1"}));
}

struct PayloadCase {
  const char* name;
  std::function<std::string()> payload;
  VeskLinkDecodeResult expected;
};

// Cases print as their names in test lists.
void PrintTo(const PayloadCase& c, std::ostream* out) { *out << c.name; }

class CryptolinkRejectionTest : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(CryptolinkRejectionTest, RejectsTheCraftedPayload) {
  EXPECT_EQ(decodeCryptolink(GetParam().payload()), GetParam().expected);
}

std::string withByte(std::string payload, int index, unsigned char value) {
  auto bytes = bytesOf(payload);
  bytes[index] = static_cast<char>(value);
  return payloadOf(bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, CryptolinkRejectionTest,
    ::testing::Values(
        PayloadCase{"Empty", [] { return std::string(); }, rejected(VeskLinkRejection::empty)},
        PayloadCase{"Blank", [] { return std::string(" \n "); },
                    rejected(VeskLinkRejection::empty)},
        PayloadCase{"NotBase64", [] { return std::string("@@@@"); },
                    rejected(VeskLinkRejection::badBase64)},
        PayloadCase{"StandardAlphabet", [] { return std::string("ab+/"); },
                    rejected(VeskLinkRejection::badBase64)},
        // Remainder 1: three "=" appended, which is never valid.
        PayloadCase{"FiveCharacters", [] { return std::string("AAAAA"); },
                    rejected(VeskLinkRejection::badBase64)},
        PayloadCase{"BlankInside", [] { return std::string("AAAA AAAA"); },
                    rejected(VeskLinkRejection::badBase64)},
        PayloadCase{"TwentyEightBytes", [] { return payloadOf(QByteArray(28, '\x02')); },
                    rejected(VeskLinkRejection::tooShort)},
        // 29 bytes is long enough: the version is looked at.
        PayloadCase{"TwentyNineBytesOfVersionOne", [] { return payloadOf(QByteArray(29, '\x01')); },
                    VeskLinkUnsupportedVersion{1}},
        PayloadCase{"VersionThree", [] { return linkWriter().payload("https://a.example/", 3); },
                    VeskLinkUnsupportedVersion{3}},
        PayloadCase{"VersionZeroOfAnyLength", [] { return payloadOf(QByteArray(40, '\0')); },
                    VeskLinkUnsupportedVersion{0}},
        PayloadCase{"FlippedCiphertextBit",
                    [] {
                      const auto payload = linkWriter().payload("https://a.example/");
                      return withByte(payload, 14, bytesOf(payload)[14] ^ 0x01);
                    },
                    rejected(VeskLinkRejection::authFailed)},
        PayloadCase{"FlippedTagBit",
                    [] {
                      const auto payload = linkWriter().payload("https://a.example/");
                      const auto last = static_cast<int>(bytesOf(payload).size()) - 1;
                      return withByte(payload, last, bytesOf(payload)[last] ^ 0x80);
                    },
                    rejected(VeskLinkRejection::authFailed)},
        PayloadCase{"EmptyAddressUnderTheKey", [] { return linkWriter().payload(""); },
                    rejected(VeskLinkRejection::notHttps)},
        PayloadCase{"NotUtf8", [] { return linkWriter().payload("https://\xC3\x28"); },
                    rejected(VeskLinkRejection::notUtf8)},
        PayloadCase{"PlainHttp", [] { return linkWriter().payload("http://a.example/"); },
                    rejected(VeskLinkRejection::notHttps)},
        PayloadCase{"HttpsInCapitals", [] { return linkWriter().payload("HTTPS://a.example/"); },
                    rejected(VeskLinkRejection::notHttps)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CryptolinkTest, ThirtyEightCharactersAreTooShortAndThirtyNineReachTheVersionCheck) {
  const auto full = payloadOf(QByteArray(40, '\x05'));
  EXPECT_EQ(decodeCryptolink(full.substr(0, 38)), rejected(VeskLinkRejection::tooShort));
  EXPECT_EQ(decodeCryptolink(full.substr(0, 39)),
            VeskLinkDecodeResult(VeskLinkUnsupportedVersion{5}));
}

TEST(CryptolinkTest, AnAddressIsNotTrimmed) {
  EXPECT_EQ(decodeCryptolink(linkWriter().payload("https://a.example/ ")),
            VeskLinkDecodeResult(VeskLinkDecoded{"https://a.example/ "}));
}

TEST(CryptolinkTest, WithoutAKeyEveryPayloadIsKeyUnavailableEvenAnEmptyOne) {
  EXPECT_EQ(decodeCryptolink("", test::noKey()), rejected(VeskLinkRejection::keyUnavailable));
  EXPECT_EQ(decodeCryptolink(linkWriter().payload("https://a.example/"), test::noKey()),
            rejected(VeskLinkRejection::keyUnavailable));
  // A key of another size is no key.
  const CryptolinkKeySource shortKey = [] {
    return std::optional<foundation::SecretBytes>(foundation::SecretBytes(16));
  };
  EXPECT_EQ(decodeCryptolink("AAAA", shortKey), rejected(VeskLinkRejection::keyUnavailable));
}

TEST(CryptolinkTest, AnotherKeyFailsTheTagCheck) {
  const CryptolinkKeySource otherKey = [] {
    return std::optional<foundation::SecretBytes>(foundation::SecretBytes(32));
  };
  EXPECT_EQ(decodeCryptolink(linkWriter().payload("https://a.example/"), otherKey),
            rejected(VeskLinkRejection::authFailed));
}

TEST(CryptolinkTest, VersionsPrintInLowerCaseHexadecimalWithoutLeadingZeros) {
  EXPECT_EQ(versionHex(3), "3");
  EXPECT_EQ(versionHex(0), "0");
  EXPECT_EQ(versionHex(171), "ab");
}

}  // namespace
}  // namespace vesk::profiles

#include <gtest/gtest.h>

#include "captured_log.h"
#include "link_test_support.h"
#include "profiles/links/link_address.h"

namespace vesk::profiles {
namespace {

using test::linkWriter;

AnswerHeaders headersOf(std::initializer_list<std::pair<const char*, std::string>> pairs) {
  AnswerHeaders headers;
  for (const auto& [name, value] : pairs) headers.add(name, value);
  return headers;
}

TEST(LinkAddressTest, ARenewedLinkBecomesItsLinkTextAndAddress) {
  const auto link = linkWriter().importLink("https://new.example/s");
  const auto address = readNewUrlHeader(headersOf({{"New-Url", "  " + link + " "}}));
  ASSERT_TRUE(address);
  EXPECT_EQ(address->linkText, link);
  EXPECT_EQ(address->url, "https://new.example/s");
}

TEST(LinkAddressTest, ARepeatedHeaderIsReadFromItsFirstValue) {
  const auto first = linkWriter().importLink("https://first.example/s");
  const auto second = linkWriter().importLink("https://second.example/s");
  const auto address =
      readFallbackUrlHeader(headersOf({{"fallback-url", first}, {"fallback-url", second}}));
  ASSERT_TRUE(address);
  EXPECT_EQ(address->url, "https://first.example/s");
}

TEST(LinkAddressTest, AnAbsentOrBlankValueIsNoneWithoutALogLine) {
  vesk::testing::CapturedLog log;
  EXPECT_FALSE(readNewUrlHeader(AnswerHeaders{}));
  EXPECT_FALSE(readNewUrlHeader(headersOf({{"new-url", "   "}})));
  EXPECT_FALSE(decodeLinkHeader(std::nullopt, "new_url"));
  EXPECT_TRUE(log.records().empty());
}

TEST(LinkAddressTest, ANewerVersionIsLoggedAsAnErrorAndIgnored) {
  vesk::testing::CapturedLog log;
  EXPECT_FALSE(
      readNewUrlHeader(headersOf({{"new-url", linkWriter().importLink("https://a.example/", 3)}})));
  EXPECT_FALSE(readFallbackUrlHeader(
      headersOf({{"fallback-url", linkWriter().importLink("https://a.example/", 0x1f)}})));
  EXPECT_FALSE(decodeLinkHeader(linkWriter().importLink("https://a.example/", 3), "new_url"));
  EXPECT_EQ(log.lines(foundation::LogLevel::error),
            (std::vector<std::string>{
                "profile_parser: `new-url` uses cryptolink version 0x3 — app update required",
                "profile_parser: `fallback-url` uses cryptolink version 0x1f — app update required",
                "profile_parser: `new_url` uses cryptolink version 0x3 — app update required"}));
}

TEST(LinkAddressTest, ARejectedValueIsLoggedAsAWarningWithItsReason) {
  vesk::testing::CapturedLog log;
  EXPECT_FALSE(readFallbackUrlHeader(headersOf({{"fallback-url", "https://plain.example/s"}})));
  EXPECT_FALSE(readNewUrlHeader(headersOf({{"new-url", "vesk://import/@@@@"}})));
  EXPECT_EQ(log.lines(foundation::LogLevel::warning),
            (std::vector<std::string>{
                "profile_parser: fallback header `fallback-url` rejected "
                "(VeskLinkRejection.notAVeskLink)",
                "profile_parser: rotation `new-url` rejected (VeskLinkRejection.badBase64)"}));
  // The rejected value itself never reaches the log.
  EXPECT_EQ(log.allText().find("plain.example"), std::string::npos);
}

}  // namespace
}  // namespace vesk::profiles

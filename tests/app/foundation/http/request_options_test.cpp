#include <gtest/gtest.h>

#include "http/request_options.h"

namespace vesk::foundation {
namespace {

struct DownloadCase {
  std::string name;
  std::string url;
  std::optional<std::string> userAgent;
  HeaderList extra;
  HeaderList expected;
};

class DownloadRequestOptionsTest : public ::testing::TestWithParam<DownloadCase> {};

TEST_P(DownloadRequestOptionsTest, BuildsHeadersInOrder) {
  const auto& c = GetParam();
  const auto options = downloadRequestOptions(c.url, ResponseType::text, c.userAgent, c.extra);
  EXPECT_EQ(options.headers, c.expected);
  EXPECT_EQ(options.responseType, ResponseType::text);
  ASSERT_TRUE(options.extra.contains("vesk_response_type"));
  EXPECT_EQ(options.extra.at("vesk_response_type"), RequestExtra(ResponseType::text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadRequestOptionsTest,
    ::testing::Values(
        DownloadCase{
            "UserAndPassword",
            "https://user:pass@example.com/sub/token",
            "VeskVPN/1.2.3 (windows)",
            {},
            {{"User-Agent", "VeskVPN/1.2.3 (windows)"}, {"authorization", "Basic dXNlcjpwYXNz"}}},
        DownloadCase{"PercentEscapesStayAsWritten",
                     "https://us%40er:p%3Ass@example.com/",
                     std::nullopt,
                     {},
                     {{"authorization", "Basic dXMlNDBlcjpwJTNBc3M="}}},
        DownloadCase{"NonAsciiUserInformationIsUtf8",
                     "https://user:päss@example.com/",
                     std::nullopt,
                     {},
                     {{"authorization", "Basic dXNlcjpww6Rzcw=="}}},
        DownloadCase{"UserAlone",
                     "https://token@example.com/",
                     std::nullopt,
                     {},
                     {{"authorization", "Basic dG9rZW4="}}},
        DownloadCase{
            "NoUserInformationNoAgent", "https://example.com/a@b?c=@", std::nullopt, {}, {}},
        DownloadCase{"ExtraUserAgentReplacesTheArgument",
                     "https://example.com/",
                     "VeskVPN/1.2.3 (windows)",
                     {{"User-Agent", "Other/1.0"}},
                     {{"User-Agent", "Other/1.0"}}},
        DownloadCase{
            "ExtraHeadersFollowInTheirOrder",
            "https://example.com/",
            "UA",
            {{"x-vesk-hub-tier", "standby"}, {"x-vesk-hub-checks", "3"}},
            {{"User-Agent", "UA"}, {"x-vesk-hub-tier", "standby"}, {"x-vesk-hub-checks", "3"}}},
        DownloadCase{"ExtraAuthorisationReplacesTheBasicOne",
                     "https://user:pass@example.com/",
                     std::nullopt,
                     {{"Authorization", "Bearer x"}},
                     {{"Authorization", "Bearer x"}}}),
    [](const auto& info) { return info.param.name; });

TEST(RequestOptionsTest, TheExtraResponseTypeWins) {
  RequestOptions options;
  options.responseType = ResponseType::bytes;
  EXPECT_EQ(options.requestedResponseType(), ResponseType::bytes);
  options.extra.emplace("vesk_response_type", ResponseType::stream);
  EXPECT_EQ(options.requestedResponseType(), ResponseType::stream);
  options.extra["vesk_response_type"] = std::string("stream");  // not a response type
  EXPECT_EQ(options.requestedResponseType(), ResponseType::bytes);
}

TEST(RequestOptionsTest, RawUserInfo) {
  EXPECT_EQ(rawUserInfo("https://a:b@host:8443/x"), "a:b");
  EXPECT_EQ(rawUserInfo("https://a@b@host/x"), "a@b");
  EXPECT_EQ(rawUserInfo("https://host/a@b"), "");
  EXPECT_EQ(rawUserInfo("https://host?x=a@b"), "");
  EXPECT_EQ(rawUserInfo("not a url"), "");
}

}  // namespace
}  // namespace vesk::foundation

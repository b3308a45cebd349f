/*
 * Checks how the headers of a subscription are gathered from two places: readBodyHeaders takes
 * them from comment lines at the top of the body, and populateHeaders joins those to the headers
 * of the answer. Both give a HeaderMap with lower-case names, in which the answer wins over the
 * body. The last test also sends the result through JSON text and back, the form in which it is
 * stored.
 */
#include <gtest/gtest.h>

#include "profiles/parse/populate_headers.h"

namespace vesk::profiles {
namespace {

// Takes a list of pairs, not a map, so that a test can repeat a name and fix the order.
AnswerHeaders headersOf(std::initializer_list<std::pair<const char*, std::string>> pairs) {
  AnswerHeaders headers;
  for (const auto& [name, value] : pairs) headers.add(name, value);
  return headers;
}

TEST(ReadBodyHeadersTest, ReadsCommentLinesOfTheFirstTenLines) {
  // The name is lowered and the value trimmed. "#no colon" has no name to split off, and "plain:
  // line" has no comment mark, so both are skipped. A repeated name keeps its last value, while
  // repeats in the answer become a list.
  const auto found = readBodyHeaders(
      "#profile-title: Home\n//Support-URL: https://vesk.test/s \n#no colon\nplain: line\n"
      "#profile-title: Second\n");
  EXPECT_EQ(found,
            (HeaderMap{{"profile-title", "Second"}, {"support-url", "https://vesk.test/s"}}));
  // Only the first "#" of the name goes.
  EXPECT_EQ(readBodyHeaders("##a: 1"), (HeaderMap{{"#a", "1"}}));
}

TEST(ReadBodyHeadersTest, IgnoresCommentsFromTheEleventhLineOn) {
  std::string body;
  // Ten filler lines put the title on line eleven, the first one past the limit.
  for (int i = 0; i < 10; ++i) body += "line\n";
  body += "#profile-title: Late";
  EXPECT_TRUE(readBodyHeaders(body).empty());
}

TEST(ReadBodyHeadersTest, ReadsABase64BodyDecodedAndAnInvalidOneAsItStands) {
  const auto encoded = QByteArray("#profile-title: Coded\nvless://x").toBase64().toStdString();
  EXPECT_EQ(readBodyHeaders(encoded), (HeaderMap{{"profile-title", "Coded"}}));
  // The second line makes the body invalid as base64, so it is read undecoded and the title is
  // still found.
  EXPECT_EQ(readBodyHeaders("#profile-title: As is\nnot==base64"),
            (HeaderMap{{"profile-title", "As is"}}));
}

TEST(PopulateHeadersTest, KeepsTheListedHeadersInTheAnswersOrderAndBodyHeadersTheAnswerLacks) {
  const auto kept =
      populateHeaders("#profile-title: From body\n#support-url: https://body.example/s\n{}",
                      headersOf({{"Subscription-Userinfo", "upload=1"},
                                 {"Content-Type", "application/json"},
                                 {"profile-title", "From answer"},
                                 {"X-Other", "x"}}));
  // Comparing the entries as a vector checks their order too: the answer's headers first, then
  // support-url, which only the body has.
  EXPECT_EQ(kept.entries(),
            (std::vector<HeaderMap::Entry>{{"subscription-userinfo", "upload=1"},
                                           {"profile-title", "From answer"},
                                           {"support-url", "https://body.example/s"}}));
}

TEST(PopulateHeadersTest, KeepsARepeatedHeaderAsTheListOfItsValues) {
  const auto kept =
      populateHeaders("", headersOf({{"profile-title", "A"}, {"profile-title", "B"}}));
  EXPECT_EQ(*kept.find("profile-title"), nlohmann::json::array({"A", "B"}));
  // A list has no single text, so a reader of one value sees a repeated header as absent.
  EXPECT_FALSE(singleHeaderText(kept, "profile-title"));
}

TEST(PopulateHeadersTest, DropsEmptyValuesAndKeepsBlankOnes) {
  // Only a value of no length is dropped; the two spaces stay untrimmed, unlike values read from
  // the body.
  const auto kept = populateHeaders(
      "", headersOf({{"profile-title", ""}, {"support-url", "  "}, {"enable-fragment", "true"}}));
  EXPECT_EQ(kept, (HeaderMap{{"support-url", "  "}, {"enable-fragment", "true"}}));
}

TEST(PopulateHeadersTest, BytesThatAreNotUtf8AreKeptAsTextAndStoreAsJson) {
  // A stray byte from the server once made storing the profile throw.
  const auto kept =
      populateHeaders("#support-url: https://body.example/\xff\n{}",
                      headersOf({{"content-disposition", "attachment; filename=\"x\xcd.json\""},
                                 {"profile-title", "A\xc3"},
                                 {"profile-title", "\xd0\x91"}}));
  // Each stray byte becomes one U+FFFD, including the final \xc3, which starts a character that
  // never ends. The pair \xd0\x91 is valid UTF-8 and stays U+0411.
  EXPECT_EQ(kept, (HeaderMap{{"content-disposition", "attachment; filename=\"x\uFFFD.json\""},
                             {"profile-title", nlohmann::json::array({"A\uFFFD", "\u0411"})},
                             {"support-url", "https://body.example/\uFFFD"}}));
  const auto stored = kept.toJsonText();
  EXPECT_EQ(HeaderMap::fromJson(nlohmann::ordered_json::parse(stored)), kept);
}

}  // namespace
}  // namespace vesk::profiles

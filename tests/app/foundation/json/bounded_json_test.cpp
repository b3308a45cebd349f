/*
 * Checks that the JSON readers refuse text nested deeper than a bound, 128 levels unless another
 * is given, with one shared message. The parameterised test runs each text through the plain
 * reader, the ordered reader and the bare depth check and expects one verdict from them. The
 * remaining tests cover malformed text, key order and a bound chosen by the caller.
 */
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "json/bounded_json.h"

namespace vesk::foundation {
namespace {

std::string nestedArrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// A depth of 2 gives {"a":{"a":1}}; the innermost number adds no level.
std::string nestedObjects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
  text += "1";
  text += std::string(depth, '}');
  return text;
}

struct DepthCase {
  const char* name;
  std::string text;
  bool accepted;
};

// GoogleTest finds this by argument lookup and prints the short name instead of the text, which
// can be millions of characters long.
void PrintTo(const DepthCase& c, std::ostream* out) { *out << c.name; }

class JsonDepthTest : public testing::TestWithParam<DepthCase> {};

TEST_P(JsonDepthTest, EveryReaderDrawsTheLineAtTheSameDepth) {
  const auto& c = GetParam();
  const auto plain = parseJson(c.text);
  const auto ordered = parseOrderedJson(c.text);
  const auto depth = checkJsonDepth(c.text);
  EXPECT_EQ(plain.has_value(), c.accepted) << (plain ? "" : plain.error());
  EXPECT_EQ(ordered.has_value(), c.accepted);
  EXPECT_EQ(depth.has_value(), c.accepted);
  if (!c.accepted) {
    EXPECT_EQ(plain.error(), "the JSON text is nested more than 128 levels deep");
    EXPECT_EQ(ordered.error(), plain.error());
    EXPECT_EQ(depth.error(), plain.error());
    EXPECT_THROW(parseJsonOrThrow(c.text), JsonTextError);
  } else {
    // An accepted text must give the same document as the library's own parser, so the bound
    // changes nothing else.
    EXPECT_EQ(plain->dump(), nlohmann::json::parse(c.text).dump());
  }
}

// Each shape is tried on both sides of the bound. The siblings case opens 201 arrays in all but is
// only 1 + 100 = 101 levels deep.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonDepthTest,
    testing::Values(
        DepthCase{"Arrays128", nestedArrays(128), true},
        DepthCase{"Arrays129", nestedArrays(129), false},
        DepthCase{"Objects128", nestedObjects(128), true},
        DepthCase{"Objects129", nestedObjects(129), false},
        // Brackets in texts are not structure.
        DepthCase{"BracketsInTexts", "[\"" + std::string(1000, '[') + "\"]", true},
        DepthCase{"SiblingsDoNotAddUp", "[" + nestedArrays(100) + "," + nestedArrays(100) + "]",
                  true},
        // A row of the kind that crashed every start: only its opening is ever looked at.
        DepthCase{"AMillionDeep", std::string(1'000'000, '['), false},
        DepthCase{"AMillionDeepObjects", nestedObjects(1'000'000), false}),
    [](const auto& info) { return info.param.name; });

TEST(BoundedJsonTest, TextThatIsNotJsonGivesTheParsersReason) {
  for (const std::string text : {"", "{", "[1,]", "{\"a\":1} trailing", "nul"}) {
    const auto parsed = parseJson(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_NE(parsed.error().find("parse error"), std::string::npos) << parsed.error();
    EXPECT_THROW(parseOrderedJsonOrThrow(text), JsonTextError) << text;
  }
}

TEST(BoundedJsonTest, AnOrderedDocumentKeepsItsKeysInOrder) {
  // The keys are deliberately unsorted: a plain nlohmann::json object would put "a" before "z".
  const auto parsed = parseOrderedJson(R"({"z":1,"a":[true,null,2.5],"m":{"b":"x"}})");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->dump(), R"({"z":1,"a":[true,null,2.5],"m":{"b":"x"}})");
}

TEST(BoundedJsonTest, TheDepthCheckLetsTextsThatAreNotJsonPass) {
  EXPECT_TRUE(checkJsonDepth("outbounds:\n  - type: direct\n"));
  EXPECT_TRUE(checkJsonDepth(nestedArrays(50) + "garbage"));
  // The 129th bracket exceeds the bound before the garbage is reached.
  EXPECT_FALSE(checkJsonDepth(std::string(129, '[') + "garbage"));
}

TEST(BoundedJsonTest, AnotherBoundCanBeNamed) {
  // The bound is inclusive: three levels pass a bound of 3, four do not.
  EXPECT_TRUE(parseJson(nestedArrays(3), 3));
  const auto refused = parseJson(nestedArrays(4), 3);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the JSON text is nested more than 3 levels deep");
}

}  // namespace
}  // namespace vesk::foundation

/*
 * Feeds literal JSON to the two text parsers of the core, parseCoreConfig and parseCoreSettings,
 * and inspects what they return. Both give either a value or an error: a kind with a message for
 * configurations, a bare text for settings. Messages are compared in full, so rewording one in a
 * parser fails a test here. No core is launched and the tests share no state, so they can run in
 * any order.
 */
#include "core_config.h"
#include "core_settings.h"

#include <gtest/gtest.h>

namespace vesk::standin_core {
namespace {

// The groups field holds positions in outbounds, not tags: the urltest at index 1 and the selector
// at index 2 give {1, 2}. Both groups name "b", which is declared after them, so a member may come
// later in the list than its group.
TEST(CoreConfigTest, ReadsProxiesAndGroupsInOrder) {
  const auto config = parseCoreConfig(R"({"outbounds":[
      {"type":"vless","tag":"a","server":"a.example","server_port":443},
      {"type":"urltest","tag":"auto","outbounds":["a","b"]},
      {"type":"selector","tag":"pick","outbounds":["auto","a","b"],"default":"b"},
      {"type":"trojan","tag":"b","server":"10.0.0.2","server_port":8443},
      {"type":"direct","tag":"direct"}]})");
  ASSERT_TRUE(config.has_value()) << config.error().message;
  ASSERT_EQ(config->outbounds.size(), 5u);
  EXPECT_EQ(config->groups, (std::vector<std::size_t>{1, 2}));
  const auto& a = config->outbounds[0];
  EXPECT_EQ(a.type, "vless");
  EXPECT_EQ(a.server, "a.example");
  EXPECT_EQ(a.serverPort, 443);
  EXPECT_FALSE(a.isGroup());
  EXPECT_EQ(config->outbounds[2].members, (std::vector<std::string>{"auto", "a", "b"}));
  EXPECT_EQ(config->outbounds[2].defaultMember, "b");
  EXPECT_FALSE(config->outbounds[4].hasServer());
}

TEST(CoreConfigTest, AddsTheSelectGroupWhenThereIsNone) {
  const auto config = parseCoreConfig(R"({"outbounds":[
      {"type":"vless","tag":"a","server":"h","server_port":1},
      {"type":"block","tag":"block"},
      {"type":"direct","tag":"direct"}]})");
  ASSERT_TRUE(config.has_value());
  // The added group goes in front, takes index 0 and moves the given outbounds up by one. Its
  // members keep the document's order and leave "block" out.
  ASSERT_EQ(config->groups, std::vector<std::size_t>{0});
  EXPECT_EQ(config->outbounds[0].tag, kDefaultGroupTag);
  EXPECT_EQ(config->outbounds[0].members, (std::vector<std::string>{"a", "direct"}));
  // Comparing the raw text pins the two-space indentation and the key order: "type" comes before
  // "tag", which sorted keys would reverse.
  EXPECT_TRUE(
      config->normalised.starts_with("{\n  \"outbounds\": [\n    {\n      \"type\": "
                                     "\"selector\",\n      \"tag\": \"select\""));
}

TEST(CoreConfigTest, RefusesWhatItCannotRun) {
  // Positions in messages count from 1, so the entry at index 0 is "outbound 1". The last row is
  // refused because the core would have to add its own "select" group, and a tag may be used only
  // once.
  const struct {
    const char* text;
    ConfigErrorKind kind;
    const char* message;
  } cases[] = {
      {"", ConfigErrorKind::empty, "configuration is empty"},
      {"{", ConfigErrorKind::notJson, "configuration is not valid JSON"},
      {"\"text\"", ConfigErrorKind::notJson, "configuration is not a JSON object"},
      {R"({"outbounds":[1]})", ConfigErrorKind::invalid, "outbound 1 is not an object"},
      {R"({"outbounds":[{"tag":"a"}]})", ConfigErrorKind::invalid, "outbound 1 has no \"type\""},
      {R"({"outbounds":[{"type":"selector","tag":"s","outbounds":[]}]})", ConfigErrorKind::invalid,
       "outbound \"s\" is a group without \"outbounds\""},
      {R"({"outbounds":[{"type":"selector","tag":"s","outbounds":[3]}]})", ConfigErrorKind::invalid,
       "outbound \"s\" has a member that is not a tag"},
      {R"({"outbounds":[{"type":"direct","tag":"d"},
                        {"type":"selector","tag":"s","outbounds":["d"],"default":"x"}]})",
       ConfigErrorKind::invalid, "outbound \"s\" has a \"default\" that is not one of its members"},
      {R"({"outbounds":[{"type":"selector","tag":"s","outbounds":["s"]}]})",
       ConfigErrorKind::invalid, "group \"s\" contains itself"},
      {R"({"outbounds":[{"type":"vless","tag":"a","server":"h","server_port":1,"ipinfo":[]}]})",
       ConfigErrorKind::invalid, "outbound \"a\": \"ipinfo\" must be an object"},
      {R"({"outbounds":[{"type":"vless","tag":"a","server":"h","server_port":1,
                         "ipinfo":{"city":1}}]})",
       ConfigErrorKind::invalid, "outbound \"a\": \"ipinfo.city\" must be a text"},
      {R"({"outbounds":[{"type":"vless","tag":"select","server":"h","server_port":1}]})",
       ConfigErrorKind::invalid,
       "configuration has no group but uses the tag \"select\" for a proxy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto config = parseCoreConfig(c.text);
    // A text that parses ends the test here, since error() may not be read from a result that
    // holds a value.
    ASSERT_FALSE(config.has_value());
    EXPECT_EQ(config.error().kind, c.kind);
    EXPECT_EQ(config.error().message, c.message);
  }
}

TEST(CoreConfigTest, NestingIsBoundedAtParseTime) {
  // The outbounds sit at depth 3; the rest of the document brings it to the depth asked for.
  auto nested = [](std::size_t depth) {
    // The root object is one level, so depth - 1 arrays make up the rest: 128 gives 127 opening
    // brackets.
    return R"({"outbounds":[{"type":"direct","tag":"d"}],"x":)" + std::string(depth - 1, '[') +
           std::string(depth - 1, ']') + "}";
  };
  const auto deepest = parseCoreConfig(nested(128));
  ASSERT_TRUE(deepest.has_value()) << deepest.error().message;
  // The core's own form of it parses to itself.
  const auto again = parseCoreConfig(deepest->normalised);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->normalised, deepest->normalised);

  for (const std::size_t depth : {129u, 30000u, 1000000u}) {
    SCOPED_TRACE(depth);
    const auto refused = parseCoreConfig(nested(depth));
    ASSERT_FALSE(refused.has_value());
    // The text is well-formed JSON, yet too much depth counts as notJson and not as invalid.
    EXPECT_EQ(refused.error().kind, ConfigErrorKind::notJson);
    EXPECT_EQ(refused.error().message, "configuration is nested more than 128 levels deep");
  }
  // Brackets inside texts are text.
  const auto quoted = parseCoreConfig(R"({"outbounds":[{"type":"direct","tag":"[[\"{{"}],"x":")" +
                                      std::string(500, '[') + "\"}");
  // The 500 brackets in "x" would be far past the limit if they counted. The escaped quote in the
  // tag must not end that text early.
  EXPECT_TRUE(quoted.has_value());
}

TEST(CoreConfigTest, AGroupCycleIsFoundWithoutRecursion) {
  constexpr int kGroups = 100000;
  std::string text = R"({"outbounds":[)";
  // Each group has the next one as its only member, and the modulo makes g99999 point back to g0,
  // so all of them form one ring. Following it by recursion would take 100000 nested calls.
  for (int i = 0; i < kGroups; ++i) {
    const int next = (i + 1) % kGroups;
    text += R"({"type":"selector","tag":"g)" + std::to_string(i) + R"(","outbounds":["g)" +
            std::to_string(next) + R"("]},)";
  }
  // Every entry ends in a comma; the last one is overwritten by the bracket that closes the list.
  text.back() = ']';
  text += '}';
  const auto refused = parseCoreConfig(text);
  ASSERT_FALSE(refused.has_value());
  // Every group lies on the ring, and the message names the first of the document.
  EXPECT_EQ(refused.error().message, "group \"g0\" contains itself");
}

TEST(CoreSettingsTest, TakesTheMixedPortAndTheTestInterval) {
  const auto defaults = parseCoreSettings("{}");
  ASSERT_TRUE(defaults.has_value());
  // Missing keys are not an error; each setting has a default.
  EXPECT_EQ(defaults->mixedPort, 12334);
  EXPECT_EQ(defaults->urlTestInterval.count(), 0);
  const auto given = parseCoreSettings(R"({"mixed-port":2000,"url-test-interval":1800})");
  ASSERT_TRUE(given.has_value());
  EXPECT_EQ(given->mixedPort, 2000);
  EXPECT_EQ(given->urlTestInterval.count(), 1800);
  // 70000 cut down to 16 bits would be 4464, a valid port, so the range has to be checked before
  // any narrowing.
  EXPECT_EQ(parseCoreSettings(R"({"mixed-port":70000})").error(),
            "\"mixed-port\" must be an integer from 0 to 65535");
  EXPECT_EQ(parseCoreSettings(R"({"url-test-interval":-1})").error(),
            "\"url-test-interval\" must be a whole number of seconds");
  EXPECT_EQ(
      parseCoreSettings(R"({"x":)" + std::string(200, '[') + std::string(200, ']') + "}").error(),
      "settings are nested more than 128 levels deep");
}

}  // namespace
}  // namespace vesk::standin_core

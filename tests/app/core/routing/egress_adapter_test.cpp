// The core's answer about the egress adapter: what counts as a checked adapter, its text form and
// the command the fix dialog offers.
#include <gtest/gtest.h>

#include "core/routing/egress_adapter.h"

namespace vesk::core {
namespace {

// Feeds literal JSON answers to parseEgressAdapter and compares what comes back, then checks the
// two strings built from an adapter. Parsing has three outcomes: an adapter, a successful result
// that holds nothing, and an error. JSON that parses but does not describe a usable adapter
// belongs to the second group, and text that cannot be parsed at all belongs to the third. The
// table covers the first two outcomes and a separate test covers the third. The text tests build
// their adapters directly, so a parsing failure does not affect them.
struct AnswerCase {
  const char* name;
  const char* answer;
  std::optional<EgressAdapter> adapter;
};

// GoogleTest finds this overload by argument type and prints the case name when a test fails,
// instead of the raw bytes of the struct.
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class EgressAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(EgressAnswerTest, ReadsOnlyACheckedAdapter) {
  const auto parsed = parseEgressAdapter(GetParam().answer);
  // The result must hold a value even for rows that expect no adapter: a refused field is not a
  // parse error. This also has to stop the test, because the next line dereferences the result.
  ASSERT_TRUE(parsed.has_value()) << parsed.error().error;
  EXPECT_EQ(*parsed, GetParam().adapter);
}

// The two flags left out here keep their defaults, which the text test below shows as off. The
// table relies on that too: its OptionalFlagsNotTrue row expects exactly this adapter.
const EgressAdapter kEthernet{.index = 7, .alias = "Ethernet", .forwarding = true};

// Each refusing row changes one thing in an otherwise good answer, so a failure points at one
// rule. IndexBeyondInt uses 4294967303, which is 2^32 + 7: cut down to 32 bits it would become 7
// and pass as a real index, so the range has to be checked before narrowing. A required field of
// the wrong type gives no adapter, while a wrong type in the two optional flags just leaves them
// off.
INSTANTIATE_TEST_SUITE_P(
    Table, EgressAnswerTest,
    ::testing::Values(
        AnswerCase{"Forwarding",
                   R"({"checked":true,"index":7,"alias":"Ethernet","forwarding":true})", kEthernet},
        AnswerCase{"NotForwarding",
                   R"({"checked":true,"index":7,"alias":"Ethernet","forwarding":false})",
                   EgressAdapter{.index = 7, .alias = "Ethernet"}},
        AnswerCase{"EveryFlagOn",
                   R"({"checked":true,"index":12,"alias":"Wi-Fi 2","forwarding":true,
                       "forwarding6":true,"weak_host_send":true})",
                   EgressAdapter{.index = 12,
                                 .alias = "Wi-Fi 2",
                                 .forwarding = true,
                                 .forwarding6 = true,
                                 .weakHostSend = true}},
        // Only true turns the two optional flags on.
        AnswerCase{"OptionalFlagsNotTrue",
                   R"({"checked":true,"index":7,"alias":"Ethernet","forwarding":true,
                       "forwarding6":"true","weak_host_send":null})",
                   kEthernet},
        AnswerCase{"NotChecked",
                   R"({"checked":false,"index":7,"alias":"Ethernet","forwarding":true})",
                   std::nullopt},
        AnswerCase{"CheckedNotABoolean",
                   R"({"checked":"true","index":7,"alias":"Ethernet","forwarding":true})",
                   std::nullopt},
        AnswerCase{"NoChecked", R"({"index":7,"alias":"Ethernet","forwarding":true})",
                   std::nullopt},
        AnswerCase{"IndexZero",
                   R"({"checked":true,"index":0,"alias":"Ethernet","forwarding":true})",
                   std::nullopt},
        AnswerCase{"IndexNegative",
                   R"({"checked":true,"index":-3,"alias":"Ethernet","forwarding":true})",
                   std::nullopt},
        AnswerCase{"IndexFraction",
                   R"({"checked":true,"index":7.5,"alias":"Ethernet","forwarding":true})",
                   std::nullopt},
        AnswerCase{"IndexText",
                   R"({"checked":true,"index":"7","alias":"Ethernet","forwarding":true})",
                   std::nullopt},
        AnswerCase{"IndexBeyondInt",
                   R"({"checked":true,"index":4294967303,"alias":"Ethernet","forwarding":true})",
                   std::nullopt},
        AnswerCase{"AliasEmpty", R"({"checked":true,"index":7,"alias":"","forwarding":true})",
                   std::nullopt},
        AnswerCase{"AliasNotText", R"({"checked":true,"index":7,"alias":7,"forwarding":true})",
                   std::nullopt},
        AnswerCase{"ForwardingMissing", R"({"checked":true,"index":7,"alias":"Ethernet"})",
                   std::nullopt},
        AnswerCase{"ForwardingNotABoolean",
                   R"({"checked":true,"index":7,"alias":"Ethernet","forwarding":1})", std::nullopt},
        AnswerCase{"NotAnObject", R"([true, 7, "Ethernet"])", std::nullopt},
        AnswerCase{"ErrorAnswer", R"({"checked":false,"error":"no default route"})", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EgressAnswerTest, TextThatIsNotJsonOrNestsTooDeepIsUnreadable) {
  // The 200 opening brackets are all closed, so the text is well-formed JSON and its depth is the
  // one reason left to refuse it.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  // Besides plain text, the inputs are an empty string, an object cut off before its closing
  // brace, and a string holding the byte 0xFF, which cannot occur in UTF-8.
  for (const std::string& answer :
       {std::string("not json"), std::string(), std::string("{\"checked\": true"),
        std::string("{\"alias\":\"\xff\"}"), deep}) {
    SCOPED_TRACE(answer);
    const auto parsed = parseEgressAdapter(answer);
    ASSERT_FALSE(parsed.has_value());
    // The error has to carry some text, but its wording is left open.
    EXPECT_FALSE(parsed.error().error.empty());
  }
}

TEST(EgressAdapterTextTest, NamesTheAdapterAndEachFlag) {
  // The two adapters have opposite settings for all three flags, on/off/off here and off/on/on
  // below. A flag that is fixed, or read from the wrong one of the other two kinds, shows up in
  // one of the strings.
  EXPECT_EQ(egressAdapterText(kEthernet),
            "egress adapter \"Ethernet\" (index 7): forwarding=on forwarding6=off "
            "weak-host-send=off");
  EXPECT_EQ(egressAdapterText(EgressAdapter{
                .index = 12, .alias = "Wi-Fi 2", .forwarding6 = true, .weakHostSend = true}),
            "egress adapter \"Wi-Fi 2\" (index 12): forwarding=off forwarding6=on "
            "weak-host-send=on");
}

TEST(EgressAdapterTextTest, TheCommandCarriesOnlyTheIndex) {
  // The second alias holds a quote, an ampersand and an asterisk, characters a command shell
  // interprets. Pasting the alias into the command would give a different string and fail the
  // exact comparison. The index is enough for netsh to find the interface.
  EXPECT_EQ(forwardingOffCommand(kEthernet),
            "netsh interface ipv4 set interface 7 forwarding=disabled");
  // Whatever the adapter is called, nothing of its name reaches the command.
  EXPECT_EQ(
      forwardingOffCommand(EgressAdapter{.index = 3, .alias = "x\" & del *", .forwarding = true}),
      "netsh interface ipv4 set interface 3 forwarding=disabled");
}

}  // namespace
}  // namespace vesk::core

/*
 * Compares debugText's output with exact expected texts for messages from the generated protobuf
 * headers. Each table row pairs a function that fills and prints one message with its expected
 * text, and a single loop runs them all. Together the rows fix the format: field order, omitted
 * defaults, number forms, nesting and unescaped text.
 */
#include "vesk/proto/debug_text.h"

#include <functional>

#include <gtest/gtest.h>

#include "hello.pb.h"
#include "ncommon.pb.h"
#include "ncore.pb.h"

namespace vesk::proto {
namespace {

struct Case {
  const char* name;
  std::function<std::string()> text;
  std::string expected;
};

// M has to be named at the call, since it cannot be deduced from a generic lambda.
template <class M>
std::function<std::string()> of(std::function<void(M&)> fill) {
  // Captures fill by copy because the returned function runs later, from the loop, when the
  // parameter is gone.
  return [fill] {
    M message;
    fill(message);
    return debugText(message);
  };
}

TEST(DebugTextTest, WritesSetFieldsOnePerLineInFieldOrder) {
  const Case cases[] = {
      {"greeting", of<hello::HelloResponse>([](auto& m) { m.set_message("Hello test"); }),
       "message: Hello test\n"},
      {"nothing set", of<ncore::CoreInfoResponse>([](auto&) {}), ""},
      {"defaults are not set", of<ncore::CoreInfoResponse>([](auto& m) {
         // Setting a field without presence to its default value leaves no trace, so the message
         // prints as empty.
         m.set_corestate(ncore::STOPPED);
         m.set_message("");
       }),
       ""},
      {"enumerations by member name", of<ncore::CoreInfoResponse>([](auto& m) {
         // Set out of order on purpose: the output follows the field order of the message, with
         // coreState first and message last.
         m.set_message("no permission");
         m.set_messagetype(ncore::START_SERVICE);
         m.set_corestate(ncore::STARTING);
       }),
       "coreState: STARTING\nmessageType: START_SERVICE\nmessage: no permission\n"},
      {"an unknown member by its number", of<ncore::CoreInfoResponse>([](auto& m) {
         // Open enumerations keep values they have no name for, so 9 survives and prints as a
         // number.
         m.set_corestate(static_cast<ncore::CoreState>(9));
       }),
       "coreState: 9\n"},
      {"numbers and flags", of<ncore::SystemInfo>([](auto& m) {
         m.set_memory(-5);
         m.set_trafficavailable(true);
         // Above 4294967295, so it would not survive a 32-bit conversion.
         m.set_downlinktotal(9000000000);
       }),
       "memory: -5\ntrafficAvailable: true\ndownlinkTotal: 9000000000\n"},
      {"unsigned port and doubles", of<ncore::IpInfo>([](auto& m) {
         m.set_country_code("DE");
         m.set_latitude(52.52);
         // A whole double keeps its ".0", which tells it apart from an integer.
         m.set_longitude(13.0);
         m.set_postal_code("10115");
       }),
       "country_code: DE\nlatitude: 52.52\nlongitude: 13.0\npostal_code: 10115\n"},
      {"nested messages are indented", of<ncore::OutboundInfo>([](auto& m) {
         m.set_tag("a");
         m.mutable_urltesttime()->set_seconds(1700000000);
         m.mutable_ipinfo()->set_city("Berlin");
         // The largest 32-bit unsigned value; printed as signed it would come out as -1.
         m.set_port(4294967295u);
       }),
       "tag: a\nurlTestTime: {\n  seconds: 1700000000\n}\nipinfo: {\n  city: Berlin\n}\n"
       "port: 4294967295\n"},
      {"a set but empty nested message", of<ncore::LogMessage>([](auto& m) { m.mutable_time(); }),
       "time: {\n}\n"},
      {"repeated fields, one entry per element, deeper indentation",
       of<ncore::OutboundGroupList>([](auto& m) {
         auto* group = m.add_items();
         group->set_tag("select");
         group->set_isexpand(true);
         group->add_items()->set_tag("x");
         auto* second = group->add_items();
         second->set_tag("y");
         // Each level adds two spaces, so asn, inside ipinfo inside two items, is indented by six.
         second->mutable_ipinfo()->set_asn(3320);
         // An element with no fields still prints its own empty pair of braces.
         m.add_items();
       }),
       "items: {\n"
       "  tag: select\n"
       "  IsExpand: true\n"
       "  items: {\n"
       "    tag: x\n"
       "  }\n"
       "  items: {\n"
       "    tag: y\n"
       "    ipinfo: {\n"
       "      asn: 3320\n"
       "    }\n"
       "  }\n"
       "}\n"
       "items: {\n"
       "}\n"},
      {"texts stay as they are", of<ncommon::Response>([](auto& m) {
         m.set_code(ncommon::FAILED);
         // The line break goes out unescaped, so "lines" starts a line that has no field name.
         m.set_message("two\nlines");
       }),
       "code: FAILED\nmessage: two\nlines\n"},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message; EXPECT_EQ then lets the remaining rows run.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text(), c.expected);
  }
}

}  // namespace
}  // namespace vesk::proto
